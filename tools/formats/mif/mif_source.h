// The MIF source: a MIF/MID pair read through the library's host interface
// (MIFReader and its entities), each object with its row as one feature.
//
// The model is filled from what the interface hands out, and from nothing
// else, so that every output shows what mifkit has always shown (see
// host_view.h for the rules that give the interface's view back):
//   Pnt -> Point, Line -> Line, Pline and CPline -> Polyline (its sections),
//   Ply and CPly -> Region (its rings; the label point as its Center), a Ply
//   with a radius -> Rounded Rectangle (corners: the first and third of its
//   four points; rounding: twice the radius), Arc -> Arc (the box from the
//   centre and radii), Text -> an anchored text (the anchor and the size),
//   MText -> a text in its box (corners as handed out), Unknown -> None.
// Styles: pattern and symbol numbers come from a reader given an empty
// settings file, so they are the file's numbers; colours become 0xRRGGBB;
// a text's justification is the interface's (one-line texts are left
// aligned). A row joins its object as the interface pairs them: the table's
// rows in step with the objects, a row only when its key is the object's.
#ifndef MIFKIT_FORMATS_MIF_SOURCE_H
#define MIFKIT_FORMATS_MIF_SOURCE_H

#include "pipeline.h"

#include <mifdriver/mif_reader.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mif {

struct SourceOptions {
    std::string mif;       // FILE.mif
    std::string mid;       // FILE.mid named on the command line; "" the one beside FILE.mif
    bool readRows = true;  // false: the objects alone, no .MID (nor the Charset's locale)
    bool tolerant = false; // a data section that stops at an error, or objects the reader
                           // cannot build, do not fail the source; nothing is reported
    std::string settings = "/dev/null"; // the reader's settings file

    // The operands FILE.mif [FILE.mid] of a command.
    static SourceOptions Pair(const std::vector<std::string>& operands) {
        SourceOptions o;
        o.mif = operands.at(0);
        if (operands.size() > 1) o.mid = operands[1];
        return o;
    }
};

class Source : public features::Source {
  public:
    explicit Source(SourceOptions options);
    ~Source() override;

    // Checks the input files, finds the .MID and switches to the locale of
    // the Charset; false after reporting. Open calls it when not called yet.
    bool Resolve(features::Report& report);
    // Loads the pair; false after reporting the header's parse error, or the
    // .MID that cannot be opened.
    bool Open(features::Report& report) override;
    std::shared_ptr<const features::Schema> GetSchema() const override { return m_Schema; }
    bool Next(features::Feature& out, features::Report& report) override;
    bool Failed() const override;
    bool Rewind(features::Report& report) override;
    long long BytesRead() const override;
    long long BytesTotal() const override { return m_llSize; }
    long long Skipped() const override { return m_Walk.unbuilt; }

    // The .MIF path, and the .MID read ("" when none).
    const std::string& MifPath() const { return m_O.mif; }
    const std::string& MidPath() const { return m_Mid; }
    // The .MID beside the .MIF was looked for and is not there.
    bool MidMissing() const { return m_bMidMissing; }
    // Where it was looked for.
    std::string ExpectedMid() const;
    // Rows are read: a .MID was opened.
    bool HasTable() const { return m_pTable != nullptr; }
    // The table puts a MAPKEY column of its own before the header's (which
    // has none); its value in a row is the object's key, a number.
    bool GeneratedKey() const { return m_bGeneratedKey; }
    // What the interface says of a None object (null before one was read).
    const char* Explanation() const { return m_bExplained ? m_Explanation.c_str() : nullptr; }
    // The header's parse error after a failed Open (kind 0: none).
    void HeaderError(int& kind, int& offset, int& line);

    // A summary instead of features: walks the data section, handing each
    // object's entity kind to kind (its points are never fetched), as far as
    // Next would go and with the same walk and problems. progress, when
    // given, is called after each object.
    void Survey(features::Report& report, const std::function<void(TFgnEntityType)>& kind,
                const std::function<void()>& progress = nullptr);
    // After the last feature: the table's rows, and the extents (the
    // header's Bounds when it has them); false when the data section was not
    // read to its end.
    long long CountRows();
    bool Extents(double& minX, double& maxX, double& minY, double& maxY);
    // What the walk met: objects built, objects the reader could not build
    // (no key for them), and the parse error that ended the data section.
    struct Walk {
        long built = 0;
        long unbuilt = 0;
        int errKind = 0;
        long errOffset = 0;
        long errLine = 0;
    };
    const Walk& GetWalk() const { return m_Walk; }
    // Reports the walk's problems, once; true when there were none.
    bool ReportProblems(features::Report& report);

  private:
    // Steps to the next built entity (null at the end of the data section,
    // which is then noted and its problems reported).
    const CFgnEntity* Advance(features::Report& report);
    void Build(const CFgnEntity& entity, features::Feature& out);
    void JoinRow(const CFgnEntity& entity, features::Feature& out);

    SourceOptions m_O;
    std::string m_Mid;
    bool m_bMidMissing = false;
    bool m_bResolved = false;
    bool m_bEnded = false;
    bool m_bReported = false;
    long long m_llSize = 0;
    std::unique_ptr<MIFReader> m_pReader;
    CFgnTbl* m_pTable = nullptr;
    bool m_bGeneratedKey = false;
    std::shared_ptr<const features::Schema> m_Schema;
    std::vector<const CFgnTblClmn*> m_Columns; // the table's, generated key included
    std::string m_Explanation;
    bool m_bExplained = false;
    Walk m_Walk;
};

// The .MID path that goes with a .MIF path: the extension swapped, keeping the
// case of each letter (.mif gives .mid, .MIF gives .MID, .Mif gives .Mid); a
// path with another extension has it replaced by ".mid", one without gets ".mid".
// Outputs are named so.
std::string MidPathFor(const std::string& mifPath);

// The .MID beside a .MIF, found in any letter case: MidPathFor's name when a
// file has it, else the one file in the .MIF's folder whose name is that name
// in other letters (A.MIF with a.mid, a.mif with a.MID); "" when there is
// none. others gets every other file whose name so matches (sorted), so a
// caller can warn that the choice was not the only one; with several and no
// exact one, the first in byte order is taken.
std::string FindMid(const std::string& mifPath, std::vector<std::string>& others);

// Width and decimals of a column of the interface (0 where the kind has none).
void ColumnShape(const CFgnTblClmn* column, int& width, int& decimals);

// "syntax error" style names of the parser's error kinds.
const char* ParseErrorName(int kind);

} // namespace mif

#endif
