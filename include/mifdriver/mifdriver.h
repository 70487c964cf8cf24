// mifdriver: a driver that imports map data from, and exports it to, a MIF/MID
// file pair. The host talks to it only through the abstract CFgn classes.
//
// Results. An operation that changes something returns a TFgnFmtErr; a getter
// returns its value and writes a TFgnFmtErr into its last, by-reference
// parameter, returning null, 0 or the zero value on failure. Nothing is thrown
// across the interface. GetLastError (slot 1 of every interface class) answers
// null with FgnErrNotImplemented except on the reader, which hands out its
// error object.
//
// Ownership. What the reader hands out (the current entity, the table, their
// lists, points and styles) belongs to the reader and stays valid until the
// call that replaces it (Step, Rewind, UnloadData). Entities and the table a
// writer's adds create belong to the writer until the save; styles from the
// writer's style adds belong to the host. Every object copies the strings and
// styles it is given. Text is NUL-terminated narrow text.
//
// Threads. Calls run on the host's thread; the library starts no threads.
// Reading takes no locks. A writer keeps its save-failure text and its output
// buffer in two process-wide tables beside it (so the installed class keeps
// its layout) and holds a mutex of one of them only for a lookup or an update:
// when it loads, saves, reports a failed save (GetSaveError) and is destroyed.
// Any number of readers and writers may work at the same time, each on its
// own thread. One object (a reader or writer with everything it hands out) is
// used by one thread at a time; it may move to another thread between calls.
// A failed call fails only the call that hit the fault, on its own thread.
//
// Entry points. MIFReader and MIFWriter (mif_reader.h, mif_writer.h) are the
// concrete reader and writer. For hosts that load the library with dlopen:
//   CFgnReader* mifdriver_reader_create(mifPath, midPath, iniPath);
//   void mifdriver_reader_destroy(CFgnReader*);
//   CFgnWriter* mifdriver_writer_create(mifPath, midPath, settingsPath);
//   void mifdriver_writer_destroy(CFgnWriter*);
// (extern "C"; create returns null when memory runs out, destroy takes null).
//
// Header views. The host interface does not show the file's header (the
// reader's GetCoordSys answers "LL"); tools use MIFReader's non-virtual,
// read-only accessors, valid while it is loaded: GetVersion, GetCharset,
// GetDelimiter, GetCoordSysClause (the CoordSys statement as written),
// GetHeaderBounds, GetColumnCount, GetColumnInfo and GetParseError; and
// GetFloatAsRead, a Float value of the current row with the digits the
// interface's float cannot hold.
//
// Settings. The settings file ("vurevi.ini" unless a path is given) maps
// pattern numbers to host names and gives the writer its coordinate-system
// clause, character set and arc step. A bare file name is looked up relative
// to the current directory; section and key names ignore case.
//
// Binary layout. The order of the virtual operations of every CFgn class,
// overloads included, is part of the contract with the host.
#ifndef MIFDRIVER_MIFDRIVER_H
#define MIFDRIVER_MIFDRIVER_H

#include "mifdriver/export.h"
#include "mifdriver/version.h"

#include "mifdriver/fgn_block.h"
#include "mifdriver/fgn_entity.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_geometry.h"
#include "mifdriver/fgn_reader.h"
#include "mifdriver/fgn_style.h"
#include "mifdriver/fgn_table.h"
#include "mifdriver/fgn_types.h"
#include "mifdriver/fgn_writer.h"
#include "mifdriver/mif_reader.h"
#include "mifdriver/mif_writer.h"

#endif
