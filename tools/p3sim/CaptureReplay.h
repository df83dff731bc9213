#pragma once
// A recorded session of a real decoder played back: one frame per line in
// hexadecimal, escaped as on the wire, from 8E to 8F. Passing frames go out
// when the replayed clock reaches their time; the frames between two
// passings go out with the earlier one.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class CaptureReplay {
public:
    // An empty text when the file was read, else why not.
    QString Load(const QString &path);

    // The replayed decoder's time reference: 1 s before the first passing.
    int64_t ReferenceUs() const { return referenceUs; }
    // The id the recorded decoder put in its frames.
    uint32_t DecoderId() const { return decoderId; }

    // The frames due when the replayed clock reads clockUs, in recorded order.
    std::vector<QByteArray> Due(int64_t clockUs);
    bool Done() const { return next == frames.size(); }

private:
    struct Frame {
        QByteArray wire;
        std::optional<int64_t> passingUs;
    };
    std::vector<Frame> frames;
    size_t next = 0;
    int64_t referenceUs = 0;
    uint32_t decoderId = 0;
};
