// Internal header: the writer's extended writing settings, kept beside the
// writer (keyed by its address) so the installed class keeps its layout.
#ifndef MIFDRIVER_WRITER_WRITER_EXTRAS_H
#define MIFDRIVER_WRITER_WRITER_EXTRAS_H

class MIFWriter;

struct MIFWriterExtras {
    bool extended = false;
    int dateDigits = -1; // -1 until SetDateDigits: the settings file decides
};

// The extras of writer, made on first use (throws std::bad_alloc), or found (null when none).
MIFWriterExtras& MIF_WriterExtras(const MIFWriter* writer);
MIFWriterExtras* MIF_FindWriterExtras(const MIFWriter* writer) noexcept;
void MIF_ForgetWriterExtras(const MIFWriter* writer) noexcept;
// Whether writer writes in the extended mode.
bool MIF_WriterExtended(const MIFWriter* writer) noexcept;

#endif
