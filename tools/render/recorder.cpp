// The recorder: items kept in a compact form in memory, in chunks, to be
// replayed once the view is known.
#include "scene.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace render {

namespace {

// Each chunk holds at most this many bytes and is reserved to exactly this size, so appending
// never reallocates it. An item may be split across two chunks: with 1,048,570 bytes already in
// the last chunk, a 16-byte write puts 6 bytes there and 10 into a new chunk.
constexpr size_t kChunk = 1 << 20;

// Reads back what the recorder wrote, across its chunks.
class Reader {
  public:
    // The reader keeps a reference to the recorder's chunks, so they must outlive it and stay
    // unchanged while it reads.
    explicit Reader(const std::vector<std::vector<char>>& chunks) : m_Chunks(chunks) {}
    // Skips chunks that have been read to their end, leaving m_nChunk on the chunk that holds the
    // next byte, and reports whether any byte remains.
    bool More() {
        while (m_nChunk < m_Chunks.size() && m_nPos == m_Chunks[m_nChunk].size()) {
            ++m_nChunk;
            m_nPos = 0;
        }
        return m_nChunk < m_Chunks.size();
    }
    // Takes each chunk's remaining bytes in turn. If the stream ends before size bytes are read,
    // the rest of data is left as it was.
    void Get(void* data, size_t size) {
        char* out = static_cast<char*>(data);
        while (size > 0 && More()) {
            const std::vector<char>& c = m_Chunks[m_nChunk];
            size_t n = std::min(size, c.size() - m_nPos);
            std::memcpy(out, c.data() + m_nPos, n);
            out += n, size -= n, m_nPos += n;
        }
    }
    template <class T>
    T Get() {
        // Zero-initialised, so a read cut short by the end of the stream leaves zero bytes in the
        // missing part.
        T value{};
        Get(&value, sizeof value);
        return value;
    }
    std::string String() {
        // A string is stored as its length, a 32-bit count, followed by that many bytes, which is
        // how AddText writes it.
        std::string s(Get<std::uint32_t>(), '\0');
        Get(s.data(), s.size());
        return s;
    }

  private:
    const std::vector<std::vector<char>>& m_Chunks;
    size_t m_nChunk = 0, m_nPos = 0;
};

static_assert(std::is_trivially_copyable<Segment>::value &&
                  std::is_trivially_copyable<ArcPiece>::value,
              "segments are recorded as they are in memory");

// One tag byte before each item tells Replay which fields follow.
enum : char { kTagPath = 'P', kTagMarker = 'M', kTagText = 'T' };

} // namespace

// Opens a new chunk whenever the last one is full. m_nBytes counts every byte put, whichever chunk
// it lands in.
void Recorder::Put(const void* data, size_t size) {
    const char* in = static_cast<const char*>(data);
    m_nBytes += size;
    while (size > 0) {
        if (m_Chunks.empty() || m_Chunks.back().size() == kChunk) {
            m_Chunks.emplace_back();
            m_Chunks.back().reserve(kChunk);
        }
        std::vector<char>& c = m_Chunks.back();
        size_t n = std::min(size, kChunk - c.size());
        c.insert(c.end(), in, in + n);
        in += n, size -= n;
    }
}

// Fields are written in exactly the order Replay reads them back. The dash count takes one byte,
// and the segment and arc counts take four bytes each, each count written before its items.
void Recorder::AddPath(const Path& p) {
    Put(kTagPath);
    Put(p.pen.visible), Put(p.pen.color), Put(p.pen.width);
    Put(static_cast<std::uint8_t>(p.pen.dashes.size()));
    for (double d : p.pen.dashes) Put(d);
    Put(p.brush.visible), Put(p.brush.fore), Put(p.brush.hatch), Put(p.brush.hasBack);
    Put(p.brush.back), Put(p.evenOdd);
    // The segments and arcs as they are in memory, each in one piece.
    Put(static_cast<std::uint32_t>(p.segments.size()));
    Put(p.segments.data(), p.segments.size() * sizeof(Segment));
    Put(static_cast<std::uint32_t>(p.arcs.size()));
    Put(p.arcs.data(), p.arcs.size() * sizeof(ArcPiece));
}

void Recorder::AddMarker(const Marker& m) {
    Put(kTagMarker);
    // The marker is written as its raw bytes in one piece and is read back whole by Get<Marker>.
    Put(m);
}

void Recorder::AddText(const Text& t) {
    Put(kTagText);
    auto str = [&](const std::string& s) {
        Put(static_cast<std::uint32_t>(s.size()));
        Put(s.data(), s.size());
    };
    str(t.utf8);
    str(t.font);
    Put(t.x), Put(t.y), Put(t.size), Put(t.angle), Put(t.anchor), Put(t.color);
    Put(t.bold), Put(t.italic), Put(t.underline), Put(t.halo), Put(t.haloColor);
}

// Reads tag after tag until the bytes run out or an unknown tag appears, rebuilding each item and
// passing it to sink. p and t are reused, so their vectors and strings keep their storage from
// item to item, and sink sees each item only during its call.
void Recorder::Replay(ItemSink& sink) const {
    Reader r(m_Chunks);
    Path p;
    Text t;
    while (r.More()) {
        switch (r.Get<char>()) {
        case kTagPath: {
            p.pen.visible = r.Get<bool>(), p.pen.color = r.Get<Rgb>(),
            p.pen.width = r.Get<double>();
            p.pen.dashes.resize(r.Get<std::uint8_t>());
            for (double& d : p.pen.dashes) d = r.Get<double>();
            p.brush.visible = r.Get<bool>(), p.brush.fore = r.Get<Rgb>();
            p.brush.hatch = r.Get<Hatch>(), p.brush.hasBack = r.Get<bool>();
            p.brush.back = r.Get<Rgb>(), p.evenOdd = r.Get<bool>();
            p.segments.resize(r.Get<std::uint32_t>());
            r.Get(p.segments.data(), p.segments.size() * sizeof(Segment));
            p.arcs.resize(r.Get<std::uint32_t>());
            r.Get(p.arcs.data(), p.arcs.size() * sizeof(ArcPiece));
            sink.AddPath(p);
            break;
        }
        case kTagMarker:
            sink.AddMarker(r.Get<Marker>());
            break;
        case kTagText:
            t.utf8 = r.String();
            t.font = r.String();
            t.x = r.Get<double>(), t.y = r.Get<double>(), t.size = r.Get<double>();
            t.angle = r.Get<double>(), t.anchor = r.Get<Anchor>(), t.color = r.Get<Rgb>();
            t.bold = r.Get<bool>(), t.italic = r.Get<bool>(), t.underline = r.Get<bool>();
            // haloWidth is not in the stream, so every replayed text keeps t's default for it.
            t.halo = r.Get<bool>(), t.haloColor = r.Get<Rgb>();
            sink.AddText(t);
            break;
        default:
            return; // cannot happen: only this class writes the stream
        }
    }
}

} // namespace render
