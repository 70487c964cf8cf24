// The writer's extended writing mode: Multipoint and Collection objects,
// LargeInt, Time and DateTime columns, and the Version header that holds
// them; the Date form of the .MID.
#include "mifdriver/feature.h"
#include "mifdriver/mif_writer.h"

#include "interface/call_guard.h"
#include "model/collection.h"
#include "model/multipoint.h"
#include "model/settings.h"
#include "table/table.h"
#include "writer/writer_extras.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Every read or change of the extras map takes extras_mutex, since each writer's entry is keyed by
// its address in one shared map.
std::mutex extras_mutex;

std::unordered_map<const MIFWriter*, std::unique_ptr<MIFWriterExtras>>& all_extras() {
    // The map is allocated on first call and never deleted, so it stays valid for calls made while
    // other statics are being destroyed.
    static auto* extras =
        new std::unordered_map<const MIFWriter*, std::unique_ptr<MIFWriterExtras>>();
    return *extras;
}

// The version each feature needs, written once: the conversions and any
// later writer ask VersionFor rather than restate it.
struct feature_version {
    unsigned feature;
    int version;
};
// VersionFor returns the highest version needed by any requested feature, and 300 when none is
// requested.
const feature_version versions[] = {
    {MIFFeatureMultipoint, 650}, {MIFFeatureCollection, 650}, {MIFFeatureLargeInt, 900},
    {MIFFeatureTime, 900},       {MIFFeatureDateTime, 900},
};

} // namespace

MIFWriterExtras& MIF_WriterExtras(const MIFWriter* writer) {
    std::lock_guard<std::mutex> lock(extras_mutex);
    // operator[] inserts an empty slot for an unknown writer, and this can throw; SetExtended and
    // SetDateDigits catch that.
    std::unique_ptr<MIFWriterExtras>& slot = all_extras()[writer];
    if (!slot) slot.reset(new MIFWriterExtras());
    return *slot;
}

MIFWriterExtras* MIF_FindWriterExtras(const MIFWriter* writer) noexcept {
    // Taking the lock or creating the map can throw; this noexcept lookup answers null instead.
    try { // the table itself is made on first use
        std::lock_guard<std::mutex> lock(extras_mutex);
        auto it = all_extras().find(writer);
        return it != all_extras().end() ? it->second.get() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void MIF_ForgetWriterExtras(const MIFWriter* writer) noexcept {
    std::unique_ptr<MIFWriterExtras> gone; // destroyed once the lock is released
    try {
        std::lock_guard<std::mutex> lock(extras_mutex);
        auto it = all_extras().find(writer);
        if (it == all_extras().end()) return;
        // The entry is moved out before it is erased, so the extras object is not destroyed inside
        // the map while the lock is held.
        gone = std::move(it->second);
        all_extras().erase(it);
    } catch (...) {
        // The table could not even be made: there is nothing to forget.
    }
}

bool MIF_WriterExtended(const MIFWriter* writer) noexcept {
    const MIFWriterExtras* x = MIF_FindWriterExtras(writer);
    // A writer with no entry counts as not extended.
    return x != nullptr && x->extended;
}

void MIFWriter::SetExtended(bool on) {
    try {
        MIF_WriterExtras(this).extended = on;
    } catch (...) {
        // Out of memory: the mode stays as it was.
    }
}

bool MIFWriter::GetExtended() const {
    return MIF_WriterExtended(this);
}

void MIFWriter::SetDateDigits(bool on) {
    try {
        MIF_WriterExtras(this).dateDigits = on ? 1 : 0;
    } catch (...) {
    }
}

bool MIFWriter::GetDateDigits() const {
    const MIFWriterExtras* x = MIF_FindWriterExtras(this);
    // A negative dateDigits means no explicit choice was made, so the settings reader decides
    // instead.
    if (x != nullptr && x->dateDigits >= 0) return x->dateDigits == 1;
    if (m_pIni == nullptr) return false;
    try {
        std::string form = m_pIni->Read("Writing", "DateForm", "");
        std::string upper;
        // Spaces and tabs are dropped and ASCII letters upper-cased, so " yyyy mmdd" becomes
        // "YYYYMMDD" and gives true; any other value, an empty one included, gives false.
        for (char c : form)
            if (c != ' ' && c != '\t')
                upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return upper == "YYYYMMDD";
    } catch (...) {
        return false;
    }
}

int MIFWriter::VersionFor(unsigned features) {
    int version = 300;
    for (const feature_version& v : versions)
        if ((features & v.feature) && v.version > version) version = v.version;
    return version;
}

unsigned MIFWriter::MW_Features() const {
    // The table's features are combined with entity kinds found by scanning every stored entity,
    // so each call walks the whole list.
    unsigned features = m_pTbl != nullptr ? m_pTbl->MT_Features() : 0;
    for (CFgnEntity* entity : m_Entities) {
        if (dynamic_cast<const MIFMPnt*>(entity) != nullptr) features |= MIFFeatureMultipoint;
        if (dynamic_cast<const MIFCollection*>(entity) != nullptr) features |= MIFFeatureCollection;
    }
    return features;
}

TFgnFmtErr MIFWriter::AddCollection(const char* key, const char* layer,
                                    const mifdriver::Geometry& geometry,
                                    const mifdriver::Style& style) {
    return mifdriver::guarded_call([&]() -> TFgnFmtErr {
        // The mode check comes first, so a writer that is not extended answers
        // FgnErrNotImplemented even when the arguments are bad.
        if (!MIF_WriterExtended(this)) return FgnErrNotImplemented;
        if (key == nullptr || geometry.kind() != mifdriver::Kind::Collection) return FgnErrFailed;
        // Each member kind must pass MIF_CollectionMember; a single rejected member refuses the
        // whole collection before anything is allocated.
        for (const mifdriver::Geometry& member : geometry.members())
            if (!MIF_CollectionMember(member.kind())) return FgnErrFailed;
        return MW_Keep(new MIFCollection(geometry, style, key, layer));
    });
}

namespace {

TFgnFmtErr add_column(const MIFWriter* writer, MIFTbl* table, const char* name, int type,
                      TFgnBool key, TFgnBool indexed) {
    // add_column checks the mode first and then that a table exists; all three column types share
    // this order.
    if (!MIF_WriterExtended(writer)) return FgnErrNotImplemented;
    if (table == nullptr) return FgnErrFailed;
    return table->MT_AddExtendedClmn(name, type, key, indexed);
}

} // namespace

TFgnFmtErr MIFWriter::AddClmnLargeInt(const char* name, TFgnBool key, TFgnBool indexed) {
    return add_column(this, m_pTbl, name, MIF_COL_LARGEINT, key, indexed);
}

TFgnFmtErr MIFWriter::AddClmnTime(const char* name, TFgnBool key, TFgnBool indexed) {
    return add_column(this, m_pTbl, name, MIF_COL_TIME, key, indexed);
}

TFgnFmtErr MIFWriter::AddClmnDateTime(const char* name, TFgnBool key, TFgnBool indexed) {
    return add_column(this, m_pTbl, name, MIF_COL_DATETIME, key, indexed);
}

TFgnFmtErr MIFWriter::SetLargeIntField(const char* column, long long value) {
    if (!MIF_WriterExtended(this)) return FgnErrNotImplemented;
    if (m_pTbl == nullptr) return FgnErrFailed;
    return m_pTbl->MT_SetLargeIntField(column, value);
}

TFgnFmtErr MIFWriter::SetTimeField(const char* column, const mifdriver::DateTime& value) {
    if (!MIF_WriterExtended(this)) return FgnErrNotImplemented;
    if (m_pTbl == nullptr) return FgnErrFailed;
    // The last argument tells MT_SetTimeField to write a Time value here and a DateTime value in
    // SetDateTimeField.
    return m_pTbl->MT_SetTimeField(column, value, false);
}

TFgnFmtErr MIFWriter::SetDateTimeField(const char* column, const mifdriver::DateTime& value) {
    if (!MIF_WriterExtended(this)) return FgnErrNotImplemented;
    if (m_pTbl == nullptr) return FgnErrFailed;
    return m_pTbl->MT_SetTimeField(column, value, true);
}
