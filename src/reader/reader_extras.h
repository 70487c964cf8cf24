// Internal header: what MIFReader keeps for tolerant reading, skipping and
// messages. It lives beside the reader, keyed by the reader's address, so the
// installed class keeps its layout (as the writer keeps its save errors).
#ifndef MIFDRIVER_READER_READER_EXTRAS_H
#define MIFDRIVER_READER_READER_EXTRAS_H

#include <set>
#include <string>
#include <vector>

class MIFReader;

struct MIFReaderMessage {
    std::string text;
    long line = 0;
    long column = 0;
};

struct MIFReaderExtras {
    // The settings: -1 until a call sets them; the settings file decides then.
    int tolerant = -1;
    int skipFailures = -1;
    int decimalComma = -1;
    // What the current load uses.
    bool tolerantOn = false;
    bool skipOn = false;
    bool commaOn = false;

    // One warning per form met, in the order met; the forms already reported.
    std::vector<MIFReaderMessage> warnings;
    unsigned long long forms = 0;
    // The objects skipped: their count and why (the first ones; see kMaxSkipped).
    long long skippedCount = 0;
    std::vector<MIFReaderMessage> skipped;
    std::set<long>
        skippedStarts; // the offsets of the objects skipped, so a rewind counts none twice
    // The .MID rows (record numbers, sorted) of the skipped objects.
    std::vector<long> skippedRows;
    // Why reading stopped, when it did and the source is closed.
    MIFReaderMessage error;
    bool hasError = false;

    static const size_t kMaxSkipped = 10000;

    // Adds a warning of form (once per form).
    void Warn(int form, const std::string& text, long line, long column);
};

// The extras of reader, made on first use (throws std::bad_alloc), or found (null when none).
MIFReaderExtras& MIF_ReaderExtras(const MIFReader* reader);
MIFReaderExtras* MIF_FindReaderExtras(const MIFReader* reader) noexcept;
void MIF_ForgetReaderExtras(const MIFReader* reader) noexcept;

// The warning sink of the parser's sources (mif_warn_fn), sink being the extras.
void MIF_ReaderWarn(void* sink, int form, long offset, long line, long column, const char* text);

#endif
