#include "FileSystem.h"

#include "FileSystemDetail.h"
#include "FileSystemOs.h"

#include <QStringDecoder>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::fs {

namespace {

constexpr qint64 kChunk = 1 << 16;

// Streaming check that a byte sequence is well-formed UTF-8, by the rule of
// detail::utf8Lead.
class Utf8Validator {
public:
    bool feed(const unsigned char* p, qint64 n) {
        for (qint64 i = 0; i < n; ++i) {
            // Runs of ASCII, nearly all of a panel file, eight bytes at a time.
            if (need_ == 0) {
                while (i + 8 <= n) {
                    quint64 eight;
                    std::memcpy(&eight, p + i, 8);
                    if (eight & 0x8080808080808080ULL)
                        break;
                    i += 8;
                }
                if (i >= n)
                    break;
            }
            const unsigned char b = p[i];
            if (need_ == 0) {
                const detail::Utf8Lead lead = detail::utf8Lead(b);
                if (lead.need < 0)
                    return false;
                need_ = lead.need;
                lo_ = lead.lo, hi_ = lead.hi;
            } else {
                if (b < lo_ || b > hi_)
                    return false;
                lo_ = 0x80, hi_ = 0xBF;
                --need_;
            }
        }
        return true;
    }
    bool complete() const { return need_ == 0; }

private:
    int need_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// A decoder that tells whether it still holds the start of a sequence whose
// rest never came, so that the end of the file can give it out.
class Decoder : public QStringDecoder {
public:
    Decoder() = default;
    explicit Decoder(QStringDecoder&& decoder) : QStringDecoder(std::move(decoder)) {}
    bool holdsPartOfASequence() const { return state.remainingChars > 0; }
};

#ifndef _WIN32
// Windows-1252 gives one character per byte, whatever came before it: the
// characters of all 256 bytes, taken once from the system's own decoder, so
// that a file in those bytes is decoded by a look-up per byte. Not valid
// when the system has no such decoder or gives other than one character for
// a byte.
struct SingleByteTable {
    std::array<char16_t, 256> characters{};
    bool valid = false;
};

const SingleByteTable& windows1252() {
    static const SingleByteTable table = [] {
        SingleByteTable t;
        for (int b = 0; b < 256; ++b) {
            QStringDecoder decoder("windows-1252");
            if (!decoder.isValid())
                return SingleByteTable{};
            const char byte = char(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            if (one.size() != 1 || decoder.hasError())
                return SingleByteTable{};
            t.characters[size_t(b)] = one.at(0).unicode();
        }
        t.valid = true;
        return t;
    }();
    return table;
}
#endif

// The buffers of readers that closed, for the next ones: file after file
// then reuses their memory rather than asking for it anew each time. Only
// buffers of an ordinary size are kept, and no more than the readers that
// run at once need. A shared shelf under a lock, not a thread_local one: the
// MinGW runtime can crash a thread on its way out while it destroys a
// thread_local object that owns memory, and a lock per file costs nothing
// beside reading it.
struct Spare {
    QByteArray chunk;
    QString buffer;
};
constexpr qsizetype kKeptBuffer = qsizetype(1) << 20;
constexpr std::size_t kMostSpares = 32;

class SpareShelf {
public:
    Spare take() {
        std::lock_guard lock(mutex_);
        if (spares_.empty())
            return {};
        Spare spare = std::move(spares_.back());
        spares_.pop_back();
        return spare;
    }
    void put(Spare&& spare) {
        std::lock_guard lock(mutex_);
        if (spares_.size() < kMostSpares)
            spares_.push_back(std::move(spare));
    }

private:
    std::mutex mutex_;
    std::vector<Spare> spares_;
};

SpareShelf& spareShelf() {
    static SpareShelf shelf;
    return shelf;
}

} // namespace

struct TextReader::Impl {
    Impl() {
        Spare spare = spareShelf().take();
        chunk = std::move(spare.chunk);
        buffer = std::move(spare.buffer);
        buffer.resize(0);
    }
    ~Impl() {
        if (buffer.capacity() <= kKeptBuffer)
            spareShelf().put(Spare{std::move(chunk), std::move(buffer)});
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    QByteArray chunk;
    QString path;
    os::ReadFile file;
    Decoder decoder;
    // A single-byte encoding's characters, used instead of the decoder.
    const std::array<char16_t, 256>* table = nullptr;
    // Bytes at the start of `chunk` already read, to be decoded before any
    // further read: a whole small file, read to its end once to choose its
    // encoding, so that nothing is left to read after them.
    qint64 kept = 0;
    bool keptAll = false;
    QString buffer;
    qsizetype pos = 0;  // start of the next line in buffer
    qsizetype scan = 0; // where the search for the next line end goes on
    bool eof = false;

    [[noreturn]] void fail(int err) const {
        throw os::failure(err, QStringLiteral("Cannot read"), path);
    }

    qint64 readChunk() {
        int err = 0;
        const qint64 n = file.read(chunk.data(), kChunk, err);
        if (n < 0)
            fail(err);
        return n;
    }

    // Appends the next piece of text; false at the end of the file.
    bool fill() {
        if (eof)
            return false;
        if (pos > 0 && (pos >= buffer.size() / 2 || pos > (1 << 20))) {
            buffer.remove(0, pos);
            scan -= pos;
            pos = 0;
        }
        const qint64 n =
            kept > 0 ? std::exchange(kept, 0) : (std::exchange(keptAll, false) ? 0 : readChunk());
        if (n == 0) {
            eof = true;
            // An unfinished sequence at the very end is text too: it becomes
            // a replacement character rather than lose the last line.
            if (!table && decoder.holdsPartOfASequence())
                buffer += QChar(QChar::ReplacementCharacter);
            return false;
        }
        if (table) {
            const qsizetype from = buffer.size();
            buffer.resize(from + n);
            QChar* out = buffer.data() + from;
            const auto* in = reinterpret_cast<const unsigned char*>(chunk.constData());
            for (qint64 i = 0; i < n; ++i)
                out[i] = QChar((*table)[in[i]]);
            return true;
        }
        buffer += decoder.decode(QByteArrayView(chunk.constData(), n));
        return true;
    }
};

TextReader::TextReader(const QString& path) : TextReader(path, resolvePath(path)) {}

TextReader::TextReader(const QString& path, const QString& pathOnDisk)
    : d(std::make_unique<Impl>()) {
    d->path = path;
    d->chunk.resize(kChunk);
    const QString& resolved = pathOnDisk;
    if (resolved.isEmpty())
        d->fail(os::kNotFound);
    if (const int err = d->file.open(resolved))
        d->fail(err);

    // The encoding: a byte-order mark, else UTF-8 when the whole file is
    // valid UTF-8, else the ANSI code page. Deciding needs one pass over the
    // file, made in chunks so that a large file is never held whole.
    qint64 n = d->readChunk();
    const auto* bytes = reinterpret_cast<const unsigned char*>(d->chunk.constData());
    qsizetype bom = 0;
    std::optional<QStringDecoder::Encoding> encoding;
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        encoding = QStringDecoder::Utf8, bom = 3;
    } else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        encoding = QStringDecoder::Utf16LE, bom = 2;
    } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        encoding = QStringDecoder::Utf16BE, bom = 2;
    } else {
        Utf8Validator validator;
        bool valid = true;
        // What is read stays in the chunk while it fits: a file that ends
        // within it (most panel files do) is then not read a second time.
        qint64 held = 0;
        bool fits = true;
        while (n > 0) {
            if (valid)
                valid = validator.feed(bytes + (fits ? held : 0), n);
            if (fits)
                held += n;
            if (fits && held < kChunk) {
                int err = 0;
                n = d->file.read(d->chunk.data() + held, kChunk - held, err);
                if (n < 0)
                    d->fail(err);
                continue;
            }
            fits = false;
            if (!valid)
                break;
            n = d->readChunk();
        }
        if (valid && validator.complete())
            encoding = QStringDecoder::Utf8;
        if (fits) {
            d->kept = held;
            d->keptAll = held > 0;
        }
    }
    if (d->kept == 0) {
        if (const int err = d->file.rewind())
            d->fail(err);
    }

    // The mark has been taken into account; a second one is text.
    const auto flags = QStringDecoder::Flag::ConvertInitialBom;
    if (encoding) {
        d->decoder = Decoder(QStringDecoder(*encoding, flags));
    } else {
#ifdef _WIN32
        d->decoder = Decoder(QStringDecoder(QStringDecoder::System, flags));
#else
        d->decoder = Decoder(QStringDecoder("windows-1252", flags));
        if (!d->decoder.isValid())
            d->decoder = Decoder(QStringDecoder(QStringDecoder::Latin1, flags));
        else if (windows1252().valid)
            d->table = &windows1252().characters;
#endif
    }
    if (bom > 0) {
        char skip[3];
        int err = 0;
        qint64 got = 0;
        while (got < bom) {
            const qint64 r = d->file.read(skip + got, bom - got, err);
            if (r < 0)
                d->fail(err);
            if (r == 0)
                break;
            got += r;
        }
    }
}

TextReader::~TextReader() = default;

bool TextReader::atEnd() const {
    // The end of the file may still add text (a flushed sequence).
    while (d->pos >= d->buffer.size()) {
        if (!d->fill() && d->pos >= d->buffer.size())
            return true;
    }
    return false;
}

QString TextReader::readLine() {
    QString line;
    readLine(line);
    return line;
}

bool TextReader::readLine(QString& line) {
    if (atEnd()) {
        line.resize(0);
        return false;
    }
    for (;;) {
        const QChar* data = d->buffer.constData();
        const qsizetype size = d->buffer.size();
        qsizetype i = std::max(d->scan, d->pos);
        while (i < size && data[i] != QLatin1Char('\n') && data[i] != QLatin1Char('\r'))
            ++i;
        if (i < size) {
            if (data[i] == QLatin1Char('\r') && i + 1 == size && !d->eof) {
                // A CR at the end of what is read: an LF may follow.
                d->scan = i;
                d->fill();
                continue;
            }
            qsizetype next = i + 1;
            if (data[i] == QLatin1Char('\r') && next < size && data[next] == QLatin1Char('\n'))
                ++next;
            if (d->pos == 0 && i > size / 2) {
                // A long line: hand over the buffer rather than copy it.
                line = std::move(d->buffer);
                d->buffer = line.mid(next);
                line.truncate(i);
                d->pos = d->scan = 0;
                return true;
            }
            // Into the caller's string, whose room is reused line after line.
            line.resize(0);
            line.append(data + d->pos, i - d->pos);
            d->pos = d->scan = next;
            return true;
        }
        d->scan = size;
        if (!d->fill()) {
            if (d->pos == 0) {
                line = std::move(d->buffer);
            } else {
                line.resize(0);
                line.append(QStringView(d->buffer).mid(d->pos));
            }
            d->buffer.clear();
            d->pos = d->scan = 0;
            return true;
        }
    }
}

bool TextReader::readLine(const std::function<void(QStringView)>& piece) {
    if (atEnd())
        return false;
    for (;;) {
        const QChar* data = d->buffer.constData();
        const qsizetype size = d->buffer.size();
        qsizetype i = d->pos;
        while (i < size && data[i] != QLatin1Char('\n') && data[i] != QLatin1Char('\r'))
            ++i;
        if (i > d->pos)
            piece(QStringView(data + d->pos, i - d->pos));
        if (i < size) {
            d->pos = d->scan = i;
            if (data[i] == QLatin1Char('\r') && i + 1 == size && !d->eof) {
                // A CR at the end of what is read: an LF may follow.
                if (d->fill())
                    continue;
            }
            qsizetype next = d->pos + 1;
            if (d->buffer.at(d->pos) == QLatin1Char('\r') && next < d->buffer.size() &&
                d->buffer.at(next) == QLatin1Char('\n'))
                ++next;
            d->pos = d->scan = next;
            return true;
        }
        // What is read has been handed over: make room for the next piece.
        d->pos = d->scan = size;
        if (!d->fill() && d->pos >= d->buffer.size())
            return true;
    }
}

TextReader::Line TextReader::readLine(QStringView& whole,
                                      const std::function<void(QStringView)>& piece) {
    if (atEnd())
        return Line::End;
    // Where the search for the line end goes on, counted from the line's
    // start: filling may move the line to the front of the buffer.
    qsizetype searched = std::max(d->scan, d->pos) - d->pos;
    for (;;) {
        const QChar* data = d->buffer.constData();
        const qsizetype size = d->buffer.size();
        qsizetype i = d->pos + searched;
        while (i < size && data[i] != QLatin1Char('\n') && data[i] != QLatin1Char('\r'))
            ++i;
        searched = i - d->pos;
        if (searched > kWholeLine) {
            // Too long to hold: it goes in pieces.
            readLine(piece);
            return Line::InPieces;
        }
        if (i < size) {
            if (data[i] == QLatin1Char('\r') && i + 1 == size && !d->eof) {
                // A CR at the end of what is read: an LF may follow.
                d->fill();
                continue;
            }
            qsizetype next = i + 1;
            if (data[i] == QLatin1Char('\r') && next < size && data[next] == QLatin1Char('\n'))
                ++next;
            whole = QStringView(data + d->pos, i - d->pos);
            d->pos = d->scan = next;
            return Line::Whole;
        }
        if (!d->fill()) {
            // The last line, without a line end, maybe with the replacement
            // character that the end of the file gave.
            const qsizetype end = d->buffer.size();
            if (end - d->pos > kWholeLine) {
                readLine(piece);
                return Line::InPieces;
            }
            whole = QStringView(d->buffer.constData() + d->pos, end - d->pos);
            d->pos = d->scan = end;
            return Line::Whole;
        }
    }
}

} // namespace platform::fs
