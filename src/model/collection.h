// Internal header: Collection objects in the feature model's terms, for the
// reader's accessor and the extended writer.
//
// A Collection holds Point, Line, Pline, Region and Multipoint parts, each
// with its own clauses. The host interface has no such entity (the reader
// hands hosts one entity of its parts, see reader_entities.cpp); tools get
// the whole object as a Geometry of kind Collection whose members are the
// parts in file order, with the members' clauses in Style::members.
#ifndef MIFDRIVER_MODEL_COLLECTION_H
#define MIFDRIVER_MODEL_COLLECTION_H

#include "mifdriver/feature.h"
#include "model/simple_entities.h"
#include "parser/records.h"

#include <ostream>

// The geometry and clauses of a part record (Point, Line, Pline, Region or
// Multipoint) or of a whole Collection record; false for another kind. May
// throw std::bad_alloc.
bool MIF_FeatureOf(const mif_obj_t* obj, mifdriver::Geometry& geometry, mifdriver::Style& style);

// Whether a Collection may hold a member of this kind.
bool MIF_CollectionMember(mifdriver::Kind kind);

// A Collection the extended writer holds: a copy of the feature model's
// geometry and style. Its interface type is FgnEntityUnknown (it never
// reaches a host).
class MIFCollection : public MIFEntity<CFgnUnknown> {
  public:
    // geometry is a Collection whose members MIF_CollectionMember allows.
    // May throw std::bad_alloc.
    MIFCollection(const mifdriver::Geometry& geometry, const mifdriver::Style& style,
                  const char* key, const char* layer);
    ~MIFCollection() override;

    // "MIF Collection object", FgnErrNone.
    const char* GetExplanation(TFgnFmtErr& err) const override;

    const mifdriver::Geometry& GetGeometry() const { return m_Geometry; }
    // Whether some member has a point.
    bool HasPoints() const;

    // "Collection N" and each member with its clauses, as tolerant reading
    // reads them back.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    mifdriver::Geometry m_Geometry;
    mifdriver::Style m_Style;
};

#endif
