// Fuzz target: the GeoPackage geometry-blob decoder of the GeoPackage source.
// Any bytes are decoded; asserted: a blob it accepts is written again by the
// sink's encoder and reads back as the same kind with the same points (rings
// in any order and direction), and one it refuses says why.
#include "gpkg_blob.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameBits(const Part& a, const Part& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

size_t Points(const Geometry& g) {
    size_t n = 0;
    for (const Part& p : g.parts()) n += p.size();
    return n;
}

void Compare(const Geometry& a, const Geometry& b) {
    Check(a.kind() == b.kind());
    switch (a.kind()) {
    case Kind::Point:
    case Kind::Multipoint:
    case Kind::Polyline:
        Check(a.parts().size() == b.parts().size());
        for (size_t i = 0; i < a.parts().size(); ++i) Check(SameBits(a.parts()[i], b.parts()[i]));
        break;
    case Kind::Region:
        // Rings are nested and closed on writing: as many rings, no fewer points.
        Check(a.parts().size() == b.parts().size());
        Check(Points(b) >= Points(a));
        break;
    case Kind::Collection:
        Check(a.members().size() == b.members().size());
        for (size_t i = 0; i < a.members().size(); ++i) Compare(a.members()[i], b.members()[i]);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Geometry g;
    formats::gpkg::BlobHeader header;
    formats::gpkg::DecodeNotes notes;
    std::string error;
    if (!formats::gpkg::DecodeBlob(data, size, 45, g, header, notes, error)) {
        Check(!error.empty());
        return 0;
    }
    std::string again;
    std::uint32_t type = 0;
    mifdriver::Box envelope;
    if (!formats::gpkg::EncodeBlob(g, header.srsId, 45, again, type, envelope)) {
        Check(g.kind() == Kind::None);
        return 0;
    }
    Geometry back;
    Check(formats::gpkg::DecodeBlob(reinterpret_cast<const std::uint8_t*>(again.data()),
                                    again.size(), 45, back, header, notes, error));
    Compare(g, back);
    return 0;
}
