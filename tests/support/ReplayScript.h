#pragma once
// A scripted decoder session in a text file, for the replay link: one line
// a record, with C escapes (\r \n \t \\ \xHH) for the bytes.
//
//   # a comment
//   answer <request> => <reply>    what the decoder answers, each time
//   <ms> <bytes>                   what it sends when the session's clock reads ms

#include "decoders/ReplayLink.h"

#include <QString>

#include <memory>

// The session; an empty text in `error` when the file was read, else why not.
std::shared_ptr<ReplaySession> ReadReplayScript(const QString &path, QString &error);
