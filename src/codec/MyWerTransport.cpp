/*
 * Wraps outgoing frames for TCP and turns received bytes into frame candidates. The serial
 * receiver tests its buffer after each byte; the text receiver cuts pieces, decodes them through
 * DecodeMyWerBase64 and tests the decoded bytes. Both then ask ParseMyWerFrame, empty their frame
 * buffer when it answers, and otherwise keep the bytes so that later input can complete the frame.
 */
#include "codec/MyWerTransport.h"

#include <array>

namespace codec {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int Pad = 64;
constexpr int Outside = -1;

// Outside has to differ from 0, which is the value of 'A'; Pad lies just past the real values.
constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (auto &v : table)
        v = Outside;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(Alphabet[i])] = static_cast<int8_t>(i);
    table['='] = Pad;
    return table;
}
constexpr auto DecodeTable = MakeDecodeTable();

bool EndsWithCrLf(const QByteArray &bytes) { return bytes.endsWith("\r\n"); }

} // namespace

QByteArray MyWerSearchDatagram()
{
    return QByteArray("W#@@@@MYWER@@@@DISCOVER@@@@##", 29) + QByteArray(1, '\0');
}

QByteArray MyWerTcpText(const QByteArray &frame) { return '{' + frame.toBase64() + '}'; }

QByteArray DecodeMyWerBase64(const QByteArray &text)
{
    QByteArray values;
    values.reserve(text.size());
    for (char c : text)
        if (const int8_t v = DecodeTable[static_cast<uint8_t>(c)]; v != Outside)
            values.append(char(v));
    if (values.isEmpty() || values.size() % 4 != 0)
        return {};
    QByteArray out;
    out.reserve(values.size() / 4 * 3);
    for (qsizetype g = 0; g < values.size(); g += 4) {
        int used = 0;
        uint32_t bits = 0;
        while (used < 4 && values.at(g + used) != Pad) {
            // The first character fills bits 18 to 23, the next ones the six bits below. "QUI="
            // gives 16, 20 and 8, stops at the pad with used at 3, and yields the two bytes 0x41
            // 0x42.
            bits |= uint32_t(uint8_t(values.at(g + used))) << (18 - 6 * used);
            ++used;
        }
        // Two characters make a byte, three two bytes, four three.
        for (int i = 0; i < used - 1; ++i)
            out.append(char((bits >> (16 - 8 * i)) & 0xFF));
    }
    return out;
}

std::optional<MyWerCandidate> MyWerSerialFramer::push(char byte)
{
    buffer.append(byte);
    if (buffer.size() < 2 || !EndsWithCrLf(buffer))
        return std::nullopt;
    MyWerCandidate candidate{buffer, ParseMyWerFrame(buffer)};
    if (candidate.answer)
        buffer.clear();
    return candidate;
}

QList<MyWerCandidate> MyWerTextFramer::push(const QByteArray &received)
{
    QList<MyWerCandidate> out;
    text.append(received);
    for (;;) {
        const qsizetype close = text.indexOf('}');
        qsizetype cut = close >= 0 ? close + 1 : 0;
        // A "}" beyond the first 800 characters counts as none: 800 are cut at once, and the loop
        // ends with fewer than that held.
        if (cut == 0 || cut > MyWerBufferSize)
            cut = text.size() >= MyWerBufferSize ? MyWerBufferSize : 0;
        if (cut == 0)
            return out;
        const QByteArray piece = text.left(cut);
        text.remove(0, cut);
        takePiece(piece, out);
    }
}

void MyWerTextFramer::takePiece(const QByteArray &piece, QList<MyWerCandidate> &out)
{
    if (frame.size() >= MyWerBufferSize - piece.size())
        frame.clear();
    const qsizetype open = piece.lastIndexOf('{');
    if (open >= 0)
        frame.clear();
    frame.append(DecodeMyWerBase64(open > 0 ? piece.mid(open) : piece));
    // Bytes that fail this test stay in the frame buffer, and a next piece without "{" is added to
    // them.
    if (frame.size() <= 2 || frame.at(0) != '\0' || !EndsWithCrLf(frame))
        return;
    MyWerCandidate candidate{frame, ParseMyWerFrame(frame)};
    if (candidate.answer)
        frame.clear();
    out.append(candidate);
}

} // namespace codec
