// Symbol visibility: the library is built with hidden visibility, and only
// declarations marked MIFDRIVER_API are exported. On ELF the same attribute
// serves the library and its hosts, so typeinfo of the interface classes is
// shared across the boundary.
#ifndef MIFDRIVER_EXPORT_H
#define MIFDRIVER_EXPORT_H

#define MIFDRIVER_API __attribute__((visibility("default")))
// Members of an exported class that stay inside the library.
#define MIFDRIVER_LOCAL __attribute__((visibility("hidden")))

#endif
