#include "reader/reader_extras.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex extras_mutex;

// Node-based, so an entry stays put while other readers come and go.
std::unordered_map<const MIFReader*, std::unique_ptr<MIFReaderExtras>>& all_extras() {
    static auto* extras =
        new std::unordered_map<const MIFReader*, std::unique_ptr<MIFReaderExtras>>();
    return *extras;
}

} // namespace

void MIFReaderExtras::Warn(int form, const std::string& text, long line, long column) {
    if (form >= 0 && form < 64) {
        if (forms & (1ULL << form)) return;
        forms |= 1ULL << form;
    }
    warnings.push_back(MIFReaderMessage{text, line, column});
}

MIFReaderExtras& MIF_ReaderExtras(const MIFReader* reader) {
    std::lock_guard<std::mutex> lock(extras_mutex);
    std::unique_ptr<MIFReaderExtras>& slot = all_extras()[reader];
    if (!slot) slot.reset(new MIFReaderExtras());
    return *slot;
}

MIFReaderExtras* MIF_FindReaderExtras(const MIFReader* reader) noexcept {
    try { // the table itself is made on first use
        std::lock_guard<std::mutex> lock(extras_mutex);
        auto it = all_extras().find(reader);
        return it != all_extras().end() ? it->second.get() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void MIF_ForgetReaderExtras(const MIFReader* reader) noexcept {
    std::unique_ptr<MIFReaderExtras> gone; // destroyed once the lock is released
    try {
        std::lock_guard<std::mutex> lock(extras_mutex);
        auto it = all_extras().find(reader);
        if (it == all_extras().end()) return;
        gone = std::move(it->second);
        all_extras().erase(it);
    } catch (...) {
        // The table could not even be made: there is nothing to forget.
    }
}

void MIF_ReaderWarn(void* sink, int form, long, long line, long column, const char* text) {
    if (sink == nullptr) return;
    try {
        static_cast<MIFReaderExtras*>(sink)->Warn(form, text != nullptr ? text : "", line, column);
    } catch (...) {
        // Out of memory: the warning is lost, the reading goes on.
    }
}
