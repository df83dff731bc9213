#pragma once
// The answers of the decoder search, as the readers hand them over: items
// "Key: value" separated by ';', the first one "MAC: ..." for a P3 decoder.
// Every result is trimmed of blanks.

#include <QString>

namespace discovery {

// The MAC of an answer: the text after "MAC:" up to the next ';'; empty
// when the answer holds no "MAC:" or no ';' follows.
QString MacOf(const QString &text);
// The part after the first ';'; empty when there is none.
QString RestOf(const QString &text);
// The value of `key` (as "Name:"): from one character after the key's first
// occurrence up to the next ';' or the end. Keys match as plain substrings,
// so "IP:" also finds "Active IP:".
QString ValueOf(const QString &text, const QString &key);
// A value in double quotes without them (a doubled quote stands for one);
// anything else as it is.
QString Dequoted(const QString &value);

} // namespace discovery
