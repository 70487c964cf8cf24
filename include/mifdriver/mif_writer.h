// The driver's writer of a MIF/MID file pair.
//
// Create it with the .MIF path, the .MID path and optionally a settings file
// (null or "": "vurevi.ini"; it names the coordinate-system clause, the
// character set and the arc step written), then use it through CFgnWriter.
// A host that loads the library with dlopen can use the C factory functions
// at the end of this file instead of the constructors.
#ifndef MIFDRIVER_MIF_WRITER_H
#define MIFDRIVER_MIF_WRITER_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_types.h"
#include "mifdriver/fgn_writer.h"

#include <fstream>
#include <list>
#include <string>

class MIFTbl;
class MIFReadIni;

class MIFDRIVER_API MIFWriter : public CFgnWriter {
  public:
    // The coordinate-system clause written when the settings file names none
    // ("Coordinate System"/"COORDSYS"): longitude and latitude.
    static constexpr char kDefaultCoordSys[] = "Coordsys Earth Projection 1,0";

    // Copies the paths; nothing is opened before LoadData.
    MIFWriter(const char* mifPath, const char* midPath);
    MIFWriter(const char* mifPath, const char* midPath, const char* settingsPath);
    ~MIFWriter() override;
    MIFWriter(const MIFWriter&) = delete;
    MIFWriter& operator=(const MIFWriter&) = delete;

    TFgnFmtErr LoadData() override;
    // Fails, removing both files, rather than write a pair that would not
    // read back: a number that is not finite, or a text too long for one
    // quoted string (GetSaveError then says which object).
    TFgnFmtErr SaveData() override;
    TFgnFmtErr UnloadData() override;
    TFgnFmtErr AddPnt(const char* key, const char* layer, double x, double y,
                      const CFgnStylePnt* style) override;
    TFgnFmtErr AddPnt(const char* key, const char* layer, double x, double y, double z,
                      const CFgnStylePnt* style) override;
    CFgnMPnt* AddMPnt(const char* key, const char* layer, const CFgnStylePnt* style,
                      TFgnFmtErr& err) override;
    TFgnFmtErr AddLine(const char* key, const char* layer, double x1, double x2, double y1,
                       double y2, const CFgnStyleLine* style) override;
    TFgnFmtErr AddLine(const char* key, const char* layer, double x1, double x2, double y1,
                       double y2, double z1, double z2, const CFgnStyleLine* style) override;
    CFgnPline* AddPline(const char* key, const char* layer, TFgnBool smoothed,
                        const CFgnStyleLine* style, TFgnFmtErr& err) override;
    CFgnCPline* AddCPline(const char* key, const char* layer, const CFgnStyleLine* style,
                          TFgnBool contiguous, TFgnFmtErr& err) override;
    CFgnPly* AddPly(const char* key, const char* layer, double labelX, double labelY, double radius,
                    const CFgnStylePly* style, TFgnFmtErr& err) override;
    CFgnPly* AddPly(const char* key, const char* layer, double labelX, double labelY, double labelZ,
                    double radius, const CFgnStylePly* style, TFgnFmtErr& err) override;
    CFgnCPly* AddCPly(const char* key, const char* layer, double labelX, double labelY,
                      const CFgnStylePly* style, TFgnBool contiguous, TFgnFmtErr& err) override;
    CFgnCPly* AddCPly(const char* key, const char* layer, double labelX, double labelY,
                      double labelZ, const CFgnStylePly* style, TFgnBool contiguous,
                      TFgnFmtErr& err) override;
    TFgnFmtErr AddArc(const char* key, const char* layer, double centerX, double centerY,
                      double startAngle, double endAngle, double radiusX, double radiusY,
                      TFgnBool counterClockwise, const CFgnStyleLine* style) override;
    TFgnFmtErr AddArc(const char* key, const char* layer, double centerX, double centerY,
                      double centerZ, double startAngle, double endAngle, double radiusX,
                      double radiusY, TFgnBool counterClockwise,
                      const CFgnStyleLine* style) override;
    TFgnFmtErr AddText(const char* key, const char* layer, const char* text, double x, double y,
                       const CFgnStyleText* style) override;
    TFgnFmtErr AddText(const char* key, const char* layer, const char* text, double x, double y,
                       double z, const CFgnStyleText* style) override;
    TFgnFmtErr AddMText(const char* key, const char* layer, const char* text, double minX,
                        double maxX, double minY, double maxY, const CFgnStyleText* style) override;
    TFgnFmtErr AddMText(const char* key, const char* layer, const char* text, double minX,
                        double maxX, double minY, double maxY, double minZ, double maxZ,
                        const CFgnStyleText* style) override;
    CFgnBlk* AddBlk(const char* name, const char* description, TFgnFmtErr& err) override;
    CFgnBlkInst* AddBlkInst(const char* key, const char* layer, const CFgnBlk* block,
                            const double (*xform)[3][3], double x, double y,
                            const CFgnStyleBlk* style, TFgnFmtErr& err) override;
    CFgnBlkInst* AddBlkInst(const char* key, const char* layer, const CFgnBlk* block,
                            const double (*xform)[3][3], double x, double y, double z,
                            const CFgnStyleBlk* style, TFgnFmtErr& err) override;
    TFgnFmtErr AddUnknown(const char* key, const char* layer, const char* explanation) override;
    CFgnTbl* AddTable(const char* name, TFgnBool allLayers, TFgnFmtErr& err) override;
    const CFgnStylePnt* AddPntStyle(const char* symbol, long color, double rotation, short size,
                                    TFgnFmtErr& err) override;
    const CFgnStyleBlk* AddBlkStyle(long color, TFgnFmtErr& err) override;
    const CFgnStyleLine* AddLineStyle(const char* pattern, long color, short width,
                                      TFgnFmtErr& err) override;
    const CFgnStylePly* AddPlyStyle(const char* fillPattern, const char* linePattern,
                                    long lineColor, long foreColor, long backColor, long lineWidth,
                                    TFgnFmtErr& err) override;
    const CFgnStyleText* AddTextStyle(const char* font, double size, long foreColor, long backColor,
                                      TFgnBool bold, TFgnBool italic, TFgnBool underline,
                                      TFgnJustification justification, double angle, double spacing,
                                      TFgnFmtErr& err) override;

    // Rules of the library that tools use rather than restate.
    // The key text the writer matches value of a key column by, when it
    // pairs rows with objects on saving (decimal integers, fixed-point
    // numbers cut to the column's width, the date's eight digits, the text);
    // false when there is none or memory runs out.
    static bool GetKeyText(const CFgnTblClmn* column, const CFgnTblData* value, std::string& text);
    // Compares two key texts as that match does: byte by byte, ASCII letters
    // without regard to case; < 0, 0 or > 0. Null counts as "".
    static int CompareKeys(const char* a, const char* b);
    // Why the last SaveData failed, naming the object or row, when the writer
    // can tell more than the result code; null after a successful save or
    // when it cannot. Owned by the writer, valid until the next SaveData.
    const char* GetSaveError() const;

  protected:
    // The constructors' common part: copies the paths and sets the initial values.
    void MW_Init(const char* mifPath, const char* midPath);
    // Version, Charset, Delimiter, the table's Index line, the clause, Bounds
    // and the table's Columns section; FgnErrFailed on a failed stream or
    // without a table, else the Columns step's result.
    TFgnFmtErr PrintHeader(std::ostream& os);
    // "Data", then the filtered entities sorted by key, each printed after an
    // empty line, while the table writes their .MID rows. FgnErrFailed on a
    // failed stream or when the rows could not be written, else the first
    // printing error.
    TFgnFmtErr PrintData(std::ostream& os);
    // Closes both outputs, removes the files this save wrote and runs CleanUp.
    void FailedSave();
    // Releases the entities and the table and closes the .MIF: nothing is held afterwards.
    void CleanUp();
    // Destroys every entity of the list.
    void DeleteRows();
    // Keeps text as the save error (kept unchanged when memory runs out).
    MIFDRIVER_LOCAL void MW_SetSaveError(const std::string& text) noexcept;
    // Names the first entity whose own extent is not finite.
    MIFDRIVER_LOCAL std::string MW_NonFiniteBoundsProblem();

    // Bounds of the entities, starting afresh: the points of each entity
    // kind, the full extent of arcs, a text's anchor and one size above it.
    void MW_UpdBnd(const std::list<CFgnEntity*>* entities);
    // Takes the points of point runs and the extent of arcs; null is ignored.
    void MW_UpdBndGeom(const std::list<const CFgnGeom*>* geoms);
    // Takes every point of the list in order; null lists and points are ignored.
    void MW_UpdBndPts(const std::list<const CFgnPt*>* pts);
    // Takes one point into the bounds (the first point after MW_UpdBnd
    // starts them); null is ignored.
    void MW_UpdBndPt(const CFgnPt* pt);
    // Appends an entity of an add, which the list then owns; deletes it and
    // gives FgnErrFailed when the list cannot grow. Sets the has-data flag on success.
    TFgnFmtErr MW_Keep(CFgnEntity* entity);

    char* m_pszMifPath;
    char* m_pszMidPath;
    char* m_pszCoordSys;
    char* m_pszCharset;
    TFgnBool m_bHasData;
    std::ofstream m_Out;
    std::list<CFgnEntity*> m_Entities;
    MIFTbl* m_pTbl;
    int m_nVersion;
    double m_dMinX, m_dMaxX, m_dMinY, m_dMaxY;
    int m_bFirstPt;
    double m_dArcAngle;
    MIFReadIni* m_pIni;     // owned; built from the settings path
    TFgnBool m_bInitFailed; // a constructor ran out of memory: LoadData fails
    TFgnBool m_bMifOpened;  // LoadData created the .MIF since the last clean-up
};

extern "C" {
// A new writer (as MIFWriter's constructor), or null when memory runs out.
MIFDRIVER_API CFgnWriter* mifdriver_writer_create(const char* mifPath, const char* midPath,
                                                  const char* settingsPath);
// Destroys a writer from mifdriver_writer_create; null is ignored.
MIFDRIVER_API void mifdriver_writer_destroy(CFgnWriter* writer);
}

#endif
