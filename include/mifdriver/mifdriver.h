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
// Threads. Calls run on the host's thread; the library starts no threads and
// takes no locks. One reader may be loaded at a time.
//
// Entry points. MIFReader and MIFWriter (mif_reader.h, mif_writer.h) are the
// concrete reader and writer; mifdriver_reader_create/_destroy and
// mifdriver_writer_create/_destroy are C entry points for hosts that load the
// library with dlopen.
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
