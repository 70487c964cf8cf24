// The format's tables. The datum rows give each datum's ellipsoid and its
// shift to WGS 84 as the format defines it (rotations in the coordinate-frame
// convention), and the EPSG geographic CRS of the same datum where there is
// one, so that a CRS built on it can be named and compared with PROJ's
// database. Rows whose EPSG datum uses a slightly different ellipsoid (the
// Clarke 1880 variants) take the EPSG one; tests/crs lists them.
#include "crs/tables.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace mifdriver::crs::detail {

namespace {

using P = Param;
// Short aliases keep each row's parameter list on one line. The list gives the order of a type's
// parameters, and choose_projection builds its values in that same order; type 8, for example, is
// longitude, latitude, scale, false easting, false northing.
constexpr P kLon = P::OriginLongitude;
constexpr P kLat = P::OriginLatitude;
constexpr P kSp1 = P::StandardParallel1;
constexpr P kSp2 = P::StandardParallel2;
constexpr P kAz = P::Azimuth;
constexpr P kK = P::ScaleFactor;
constexpr P kFe = P::FalseEasting;
constexpr P kFn = P::FalseNorthing;
// Range appears only in the azimuthal types 4, 5, 28 and 29; for 28 and 29 choose_projection fills
// it with 90.
constexpr P kRange = P::Range;

// The rows are sorted by strictly ascending type, which the binary search in find_by_number
// requires; a row out of place would make find_projection miss it or its neighbours. Types are not
// contiguous (32 and 33 are absent), so asking for a missing type gives null rather than a nearby
// row. In every row the count equals the length of the parameter list, from 0 for
// Longitude/Latitude to 6 for the conic types and Hotine. Only the three Danish rows have false as
// the last field.
const ProjectionRow kProjections[] = {
    {1, "Longitude/Latitude", 0, {}, true},
    {2, "Cylindrical Equal-Area", 2, {kLon, kSp1}, true},
    {3, "Lambert Conformal Conic", 6, {kLon, kLat, kSp1, kSp2, kFe, kFn}, true},
    {4, "Lambert Azimuthal Equal-Area (polar aspect)", 3, {kLon, kLat, kRange}, true},
    {5, "Azimuthal Equidistant (polar aspect)", 3, {kLon, kLat, kRange}, true},
    {6, "Equidistant Conic", 6, {kLon, kLat, kSp1, kSp2, kFe, kFn}, true},
    {7, "Hotine Oblique Mercator", 6, {kLon, kLat, kAz, kK, kFe, kFn}, true},
    {8, "Transverse Mercator", 5, {kLon, kLat, kK, kFe, kFn}, true},
    {9, "Albers Equal-Area Conic", 6, {kLon, kLat, kSp1, kSp2, kFe, kFn}, true},
    {10, "Mercator", 1, {kLon}, true},
    {11, "Miller Cylindrical", 1, {kLon}, true},
    {12, "Robinson", 1, {kLon}, true},
    {13, "Mollweide", 1, {kLon}, true},
    {14, "Eckert IV", 1, {kLon}, true},
    {15, "Eckert VI", 1, {kLon}, true},
    {16, "Sinusoidal", 1, {kLon}, true},
    {17, "Gall", 1, {kLon}, true},
    {18, "New Zealand Map Grid", 4, {kLon, kLat, kFe, kFn}, true},
    {19, "Lambert Conformal Conic (Belgium 1972)", 6, {kLon, kLat, kSp1, kSp2, kFe, kFn}, true},
    {20, "Stereographic", 5, {kLon, kLat, kK, kFe, kFn}, true},
    // The Danish systems are polynomial grids, not projections PROJ knows.
    {21,
     "Transverse Mercator (Danish System 34 Jylland-Fyn)",
     5,
     {kLon, kLat, kK, kFe, kFn},
     false},
    {22, "Transverse Mercator (Danish System 34 Sjaelland)", 5, {kLon, kLat, kK, kFe, kFn}, false},
    {23, "Transverse Mercator (Danish System 45 Bornholm)", 5, {kLon, kLat, kK, kFe, kFn}, false},
    {24, "Transverse Mercator (Finnish KKJ)", 5, {kLon, kLat, kK, kFe, kFn}, true},
    {25, "Swiss Oblique Mercator", 4, {kLon, kLat, kFe, kFn}, true},
    {26, "Regional Mercator", 2, {kLon, kLat}, true},
    {27, "Polyconic", 4, {kLon, kLat, kFe, kFn}, true},
    {28, "Azimuthal Equidistant (all origin latitudes)", 5, {kLon, kLat, kRange, kFe, kFn}, true},
    {29,
     "Lambert Azimuthal Equal-Area (all origin latitudes)",
     5,
     {kLon, kLat, kRange, kFe, kFn},
     true},
    {30, "Cassini-Soldner", 4, {kLon, kLat, kFe, kFn}, true},
    {31, "Double Stereographic", 5, {kLon, kLat, kK, kFe, kFn}, true},
    {34, "Extended Transverse Mercator", 5, {kLon, kLat, kK, kFe, kFn}, true},
};

// The rows are sorted by ascending number for find_datum, with gaps (155, 156, 158 to 999, 1005
// and others) that give null. Each row ends with an EPSG geographic CRS code, or 0 where there is
// none, and rows_by_datum skips those with 0. Every ellipsoid number used here has a row in
// kEllipsoids; a number without one would make choose_datum skip that datum row without a word.
// Meridians are in degrees and compared to 1e-8, so Paris's 2.337229166667 matches PROJ's grad
// value after conversion.
const DatumRow kDatums[] = {
    {1, "Adindan", 6, -162, -12, 206, 0, 0, 0, 0, 0, 4201},
    {2, "Afgooye", 3, -43, -163, 45, 0, 0, 0, 0, 0, 4205},
    {3, "Ain el Abd 1970", 4, -150, -251, -2, 0, 0, 0, 0, 0, 4204},
    {4, "Anna 1 Astro 1965", 2, -491, -22, 435, 0, 0, 0, 0, 0, 4708},
    {5, "Arc 1950", 6, -143, -90, -294, 0, 0, 0, 0, 0, 4209},
    {6, "Arc 1960", 6, -160, -8, -300, 0, 0, 0, 0, 0, 4210},
    {7, "Ascension Island 1958", 4, -207, 107, 52, 0, 0, 0, 0, 0, 4712},
    {8, "Astro Beacon E", 4, 145, 75, -272, 0, 0, 0, 0, 0, 4709},
    {9, "Astro B4 Sorol Atoll", 4, 114, -116, -333, 0, 0, 0, 0, 0, 4707},
    {10, "Astro Dos 71/4", 4, -320, 550, -494, 0, 0, 0, 0, 0, 4710},
    {11, "Astronomic Station 1952", 4, 124, -234, -25, 0, 0, 0, 0, 0, 4711},
    {12, "Australian Geodetic 1966 (AGD 66)", 2, -133, -48, 148, 0, 0, 0, 0, 0, 4202},
    {13, "Australian Geodetic 1984 (AGD 84)", 2, -134, -48, 149, 0, 0, 0, 0, 0, 4203},
    {14, "Bellevue (IGN)", 4, -127, -769, 472, 0, 0, 0, 0, 0, 4714},
    {15, "Bermuda 1957", 7, -73, 213, 296, 0, 0, 0, 0, 0, 4216},
    {16, "Bogota Observatory", 4, 307, 304, -318, 0, 0, 0, 0, 0, 4218},
    {17, "Campo Inchauspe", 4, -148, 136, 90, 0, 0, 0, 0, 0, 4221},
    {18, "Canton Astro 1966", 4, 298, -304, -375, 0, 0, 0, 0, 0, 4716},
    {19, "Cape", 6, -136, -108, -292, 0, 0, 0, 0, 0, 4222},
    {20, "Cape Canaveral", 7, -2, 150, 181, 0, 0, 0, 0, 0, 4717},
    {21, "Carthage", 6, -263, 6, 431, 0, 0, 0, 0, 0, 4223},
    {22, "Chatham 1971", 4, 175, -38, 113, 0, 0, 0, 0, 0, 4672},
    {23, "Chua Astro", 4, -134, 229, -29, 0, 0, 0, 0, 0, 4224},
    {24, "Corrego Alegre", 4, -206, 172, -6, 0, 0, 0, 0, 0, 4225},
    {25, "Djakarta (Batavia)", 10, -377, 681, -50, 0, 0, 0, 0, 0, 4211},
    {26, "DOS 1968", 4, 230, -199, -752, 0, 0, 0, 0, 0, 4718},
    {27, "Easter Island 1967", 4, 211, 147, 111, 0, 0, 0, 0, 0, 4719},
    {28, "European 1950 (ED 50)", 4, -87, -98, -121, 0, 0, 0, 0, 0, 4230},
    {29, "European 1979 (ED 79)", 4, -86, -98, -119, 0, 0, 0, 0, 0, 4668},
    {30, "Gandajika Base", 4, -133, -321, 50, 0, 0, 0, 0, 0, 4684},
    {31, "New Zealand Geodetic Datum 1949 (NZGD 49)", 4, 84, -22, 209, 0, 0, 0, 0, 0, 4272},
    {32, "Geodetic Reference System 1967 (GRS 67)", 21, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {33, "Geodetic Reference System 1980 (GRS 80)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {34, "Guam 1963", 7, -100, -248, 259, 0, 0, 0, 0, 0, 4675},
    {35, "GUX 1 Astro", 4, 252, -209, -751, 0, 0, 0, 0, 0, 4718},
    {36, "Hito XVIII 1963", 4, 16, 196, 93, 0, 0, 0, 0, 0, 4254},
    {37, "Hjorsey 1955", 4, -73, 46, -86, 0, 0, 0, 0, 0, 4658},
    {38, "Hong Kong 1963", 4, -156, -271, -189, 0, 0, 0, 0, 0, 4739},
    {39, "Hu-Tzu-Shan", 4, -634, -549, -201, 0, 0, 0, 0, 0, 4236},
    {40, "Indian (Thailand/Vietnam)", 11, 214, 836, 303, 0, 0, 0, 0, 0, 0},
    {41, "Indian (Bangladesh, etc.)", 11, 289, 734, 257, 0, 0, 0, 0, 0, 0},
    {42, "Ireland 1965", 13, 506, -122, 611, 0, 0, 0, 0, 0, 4299},
    {43, "ISTS 073 Astro 1969", 4, 208, -435, -229, 0, 0, 0, 0, 0, 4724},
    {44, "Johnston Island 1961", 4, 191, -77, -204, 0, 0, 0, 0, 0, 4725},
    {45, "Kandawala", 11, -97, 787, 86, 0, 0, 0, 0, 0, 4244},
    {46, "Kerguelen Island", 4, 145, -187, 103, 0, 0, 0, 0, 0, 4698},
    {47, "Kertau 1948", 17, -11, 851, 5, 0, 0, 0, 0, 0, 4245},
    {48, "L.C. 5 Astro", 7, 42, 124, 147, 0, 0, 0, 0, 0, 4726},
    {49, "Liberia 1964", 6, -90, 40, 88, 0, 0, 0, 0, 0, 4251},
    {50, "Luzon (Philippines)", 7, -133, -77, -51, 0, 0, 0, 0, 0, 4253},
    {51, "Luzon (Mindanao Island)", 7, -133, -79, -72, 0, 0, 0, 0, 0, 4253},
    {52, "Mahe 1971", 6, 41, -220, -134, 0, 0, 0, 0, 0, 4256},
    {53, "Marco Astro", 4, -289, -124, 60, 0, 0, 0, 0, 0, 4616},
    {54, "Massawa", 10, 639, 405, 60, 0, 0, 0, 0, 0, 4262},
    {55, "Merchich", 16, 31, 146, 47, 0, 0, 0, 0, 0, 4261},
    {56, "Midway Astro 1961", 4, 912, -58, 1227, 0, 0, 0, 0, 0, 4727},
    {57, "Minna", 6, -92, -93, 122, 0, 0, 0, 0, 0, 4263},
    {58, "Nahrwan (Masirah Island, Oman)", 6, -247, -148, 369, 0, 0, 0, 0, 0, 4270},
    {59, "Nahrwan (United Arab Emirates)", 6, -249, -156, 381, 0, 0, 0, 0, 0, 4270},
    {60, "Nahrwan (Saudi Arabia)", 6, -231, -196, 482, 0, 0, 0, 0, 0, 4270},
    {61, "Naparima, BWI", 4, -2, 374, 172, 0, 0, 0, 0, 0, 4271},
    {62, "North American 1927 (NAD 27 Continental US)", 7, -8, 160, 176, 0, 0, 0, 0, 0, 4267},
    {63, "NAD 27 (Alaska)", 7, -5, 135, 172, 0, 0, 0, 0, 0, 4267},
    {64, "NAD 27 (Bahamas)", 7, -4, 154, 178, 0, 0, 0, 0, 0, 4267},
    {65, "NAD 27 (San Salvador)", 7, 1, 140, 165, 0, 0, 0, 0, 0, 4267},
    {66, "NAD 27 (Canada)", 7, -10, 158, 187, 0, 0, 0, 0, 0, 4267},
    {67, "NAD 27 (Canal Zone)", 7, 0, 125, 201, 0, 0, 0, 0, 0, 4267},
    {68, "NAD 27 (Caribbean)", 7, -7, 152, 178, 0, 0, 0, 0, 0, 4267},
    {69, "NAD 27 (Central America)", 7, 0, 125, 194, 0, 0, 0, 0, 0, 4267},
    {70, "NAD 27 (Cuba)", 7, -9, 152, 178, 0, 0, 0, 0, 0, 4267},
    {71, "NAD 27 (Greenland)", 7, 11, 114, 195, 0, 0, 0, 0, 0, 4267},
    {72, "NAD 27 (Mexico)", 7, -12, 130, 190, 0, 0, 0, 0, 0, 4267},
    {73, "NAD 27 (Michigan)", 8, -8, 160, 176, 0, 0, 0, 0, 0, 0},
    {74, "North American 1983 (NAD 83)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4269},
    {75, "Observatorio 1966", 4, -425, -169, 81, 0, 0, 0, 0, 0, 4182},
    {76, "Old Egyptian", 22, -130, 110, -13, 0, 0, 0, 0, 0, 4229},
    {77, "Old Hawaiian", 7, 61, -285, -181, 0, 0, 0, 0, 0, 4135},
    {78, "Oman", 6, -346, -1, 224, 0, 0, 0, 0, 0, 4232},
    {79, "Ordnance Survey of Great Britain 1936", 9, 375, -111, 431, 0, 0, 0, 0, 0, 4277},
    {80, "Pico de las Nieves", 4, -307, -92, 127, 0, 0, 0, 0, 0, 4728},
    {81, "Pitcairn Astro 1967", 4, 185, 165, 42, 0, 0, 0, 0, 0, 4729},
    {82, "Provisional South American 1956", 4, -288, 175, -376, 0, 0, 0, 0, 0, 4248},
    {83, "Puerto Rico", 7, 11, 72, -101, 0, 0, 0, 0, 0, 4139},
    {84, "Qatar National", 4, -128, -283, 22, 0, 0, 0, 0, 0, 4285},
    {85, "Qornoq", 4, 164, 138, -189, 0, 0, 0, 0, 0, 4194},
    {86, "Reunion", 4, 94, -948, -1262, 0, 0, 0, 0, 0, 4626},
    {87, "Rome 1940", 4, -225, -65, 9, 0, 0, 0, 0, 0, 4265},
    {88, "Santo (DOS)", 4, 170, 42, 84, 0, 0, 0, 0, 0, 4730},
    {89, "Sao Braz", 4, -203, 141, 53, 0, 0, 0, 0, 0, 4184},
    {90, "Sapper Hill 1943", 4, -355, 16, 74, 0, 0, 0, 0, 0, 4292},
    {91, "Schwarzeck", 14, 616, 97, -251, 0, 0, 0, 0, 0, 4293},
    {92, "South American 1969", 24, -57, 1, -41, 0, 0, 0, 0, 0, 4618},
    {93, "South Asia", 19, 7, -10, -26, 0, 0, 0, 0, 0, 0},
    {94, "Southeast Base", 4, -499, -249, 314, 0, 0, 0, 0, 0, 4615},
    {95, "Southwest Base", 4, -104, 167, -38, 0, 0, 0, 0, 0, 4183},
    {96, "Timbalai 1948", 39, -689, 691, -46, 0, 0, 0, 0, 0, 4298},
    {97, "Tokyo", 10, -128, 481, 664, 0, 0, 0, 0, 0, 4301},
    {98, "Tristan Astro 1968", 4, -632, 438, -609, 0, 0, 0, 0, 0, 4734},
    {99, "Viti Levu 1916", 6, 51, 391, -36, 0, 0, 0, 0, 0, 0},
    {100, "Wake-Eniwetok 1960", 23, 101, 52, -39, 0, 0, 0, 0, 0, 4732},
    {101, "World Geodetic System 1960 (WGS 60)", 27, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {102, "World Geodetic System 1966 (WGS 66)", 28, 0, 0, 0, 0, 0, 0, 0, 0, 4760},
    {103, "World Geodetic System 1972 (WGS 72)", 29, 0, 8, 10, 0, 0, 0, 0, 0, 4322},
    {104, "World Geodetic System 1984 (WGS 84)", 1, 0, 0, 0, 0, 0, 0, 0, 0, 4326},
    {105, "Yacare", 4, -155, 171, 37, 0, 0, 0, 0, 0, 4309},
    {106, "Zanderij", 4, -265, 120, -358, 0, 0, 0, 0, 0, 4311},
    {107, "Nouvelle Triangulation Francaise (NTF)", 30, -168, -60, 320, 0, 0, 0, 0, 0, 4275},
    {108, "European 1987 (ED 87)", 4, -83, -96, -113, 0, 0, 0, 0, 0, 4231},
    {109, "Netherlands Bessel", 10, 593, 26, 478, 0, 0, 0, 0, 0, 4289},
    {110, "Belgium Hayford", 4, 81, 120, 129, 0, 0, 0, 0, 0, 0},
    {111, "NWGL 10", 29, -1, 15, 1, 0, 0, 0, 0, 0, 0},
    {112, "Rikets koordinatsystem 1990 (RT 90)", 10, 498, -36, 568, 0, 0, 0, 0, 0, 4124},
    {113, "Lisboa (DLx)", 4, -303, -62, 105, 0, 0, 0, 0, 0, 4207},
    {114, "Melrica 1973 (D73)", 4, -223, 110, 37, 0, 0, 0, 0, 0, 4274},
    {115, "Euref 89 (ETRS 89)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4258},
    {116, "GDA 94", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4283},
    {117, "NZGD 2000", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4167},
    {118, "America Samoa", 7, -115, 118, 426, 0, 0, 0, 0, 0, 4169},
    {119, "Antigua Island Astro 1943", 6, -270, 13, 62, 0, 0, 0, 0, 0, 4601},
    {120, "Ayabelle Lighthouse", 6, -79, -129, 145, 0, 0, 0, 0, 0, 4713},
    {121, "Bukit Rimpah", 10, -384, 664, -48, 0, 0, 0, 0, 0, 4219},
    {122, "Estonia 1937", 10, 374, 150, 588, 0, 0, 0, 0, 0, 0},
    {123, "Dabola", 6, -83, 37, 124, 0, 0, 0, 0, 0, 4155},
    {124, "Deception Island", 6, 260, 12, -147, 0, 0, 0, 0, 0, 4736},
    {125, "Fort Thomas 1955", 6, -7, 215, 225, 0, 0, 0, 0, 0, 4605},
    {126, "Graciosa base SW 1948", 4, -104, 167, -38, 0, 0, 0, 0, 0, 4183},
    {127, "Herat North", 4, -333, -222, 114, 0, 0, 0, 0, 0, 4255},
    {128, "Hermannskogel", 10, 682, -203, 480, 0, 0, 0, 0, 0, 3906},
    {129, "Indian", 11, 283, 682, 231, 0, 0, 0, 0, 0, 0},
    {130, "Indian 1954", 11, 217, 823, 299, 0, 0, 0, 0, 0, 4239},
    {131, "Indian 1960", 11, 198, 881, 317, 0, 0, 0, 0, 0, 4131},
    {132, "Indian 1975", 11, 210, 814, 289, 0, 0, 0, 0, 0, 4240},
    {133, "Indonesian Datum 1974", 41, -24, -15, 5, 0, 0, 0, 0, 0, 4238},
    {134, "ISTS 061 Astro 1968", 4, -794, 119, -298, 0, 0, 0, 0, 0, 4722},
    {135, "Kusaie Astro 1951", 4, 647, 1777, -1124, 0, 0, 0, 0, 0, 4735},
    {136, "Leigon", 6, -130, 29, 364, 0, 0, 0, 0, 0, 4250},
    {137, "Montserrat Island Astro 1958", 6, 174, 359, 365, 0, 0, 0, 0, 0, 4604},
    {138, "M'Poraloko", 6, -74, -130, 42, 0, 0, 0, 0, 0, 4266},
    {139, "North Sahara 1959", 6, -186, -93, 310, 0, 0, 0, 0, 0, 4307},
    {140, "Observatorio Meteorologico 1939", 4, -425, -169, 81, 0, 0, 0, 0, 0, 4182},
    {141, "Point 58", 6, -106, -129, 165, 0, 0, 0, 0, 0, 4620},
    {142, "Pointe Noire 1948", 6, -148, 51, -291, 0, 0, 0, 0, 0, 4282},
    {143, "Porto Santo 1936", 4, -499, -249, 314, 0, 0, 0, 0, 0, 4615},
    {144, "Selvagem Grande 1938", 4, -289, -124, 60, 0, 0, 0, 0, 0, 4616},
    {145, "Sierra Leone 1960", 6, -88, 4, 101, 0, 0, 0, 0, 0, 4175},
    {146, "S-JTSK", 10, 589, 76, 480, 0, 0, 0, 0, 0, 4156},
    {147, "Tananarive Observatory 1925", 4, -189, -242, -91, 0, 0, 0, 0, 0, 4297},
    {148, "Voirol 1874", 6, -73, -247, 227, 0, 0, 0, 0, 0, 4304},
    {149, "Virol 1960", 6, -123, -206, 219, 0, 0, 0, 0, 0, 4307},
    {150, "Hartebeesthoek 1994", 1, 0, 0, 0, 0, 0, 0, 0, 0, 4148},
    {151, "ATS77", 51, 0, 0, 0, 0, 0, 0, 0, 0, 4122},
    {152, "JGD2000", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4612},
    {153, "Hellenic Geodetic Reference System 1987 (GGRS 87)", 0, -199.87, 74.79, 246.62, 0, 0, 0,
     0, 0, 4121},
    {154, "SWEREF99", 0, 0, 0, 0, 0, 0, 0, 0, 0, 4619},
    {157, "WGS 84 (spherical, for Web Mercator)", 54, 0, 0, 0, 0, 0, 0, 0, 0, 4326},
    {1000, "Deutsches Hauptdreiecksnetz (DHDN)", 10, 582, 105, 414, -1.04, -0.35, 3.08, 8.3, 0,
     4314},
    {1001, "Pulkovo 1942", 3, 24, -123, -94, -0.02, 0.25, 0.13, 1.1, 0, 4284},
    {1002, "Nouvelle Triangulation Francaise (Paris meridian)", 30, -168, -60, 320, 0, 0, 0, 0,
     2.337229166667, 4807},
    {1003, "Switzerland (CH 1903)", 10, 660.077, 13.551, 369.344, 0.804816, 0.577692, 0.952236,
     5.66, 0, 4149},
    {1004, "Hungarian Datum 1972", 21, -56, 75.77, 15.31, -0.37, -0.2, -0.21, -1.01, 0, 0},
    {1006, "AGD 84 (7 parameters, Australia)", 2, -117.763, -51.51, 139.061, -0.292, -0.443, -0.277,
     -0.191, 0, 4203},
    {1007, "AGD 66 (7 parameters, ACT)", 2, -129.193, -41.212, 130.73, -0.246, -0.374, -0.329,
     -2.955, 0, 4202},
    {1008, "AGD 66 (7 parameters, Tasmania)", 2, -120.271, -64.543, 161.632, -0.2175, 0.0672,
     0.1291, 2.4985, 0, 4202},
    {1009, "AGD 66 (7 parameters, Victoria and NSW)", 2, -119.353, -48.301, 139.484, -0.415, -0.26,
     -0.437, -0.613, 0, 4202},
    {1010, "NZGD 49 (7 parameters)", 4, 59.47, -5.04, 187.44, -0.47, 0.1, -1.024, -4.5993, 0, 4272},
    {1011, "Rikets koordinatsystem 1990 (RT 90, 7 parameters)", 10, 419.3836, 99.3335, 591.3451,
     -0.850389, -1.817277, 7.862238, -0.99496, 0, 4124},
    {1015, "Tokyo (Japan)", 10, -146.414, 507.337, 680.507, 0, 0, 0, 0, 0, 4301},
    {1016, "Finnish KKJ", 4, -96.062, -82.428, -121.753, -4.801, -0.345, 1.376, 1.496, 0, 4123},
    {1020, "S-JTSK (Ferro meridian)", 10, 589, 76, 480, 0, 0, 0, 0, -17.666666666667, 4818},
};

// Sorted by ascending number with gaps (12, 34, 52, 53), which find_ellipsoid's binary search
// needs. Each row gives the semi-major axis in metres and the inverse flattening, where 0 marks
// the sphere. Several rows share both values: 4 and 5, 2 and 24, 19 and 25, 28 and 42, 29 and 43,
// 17 and 48. ellipsoid_number always returns the lower of each pair. choose_datum compares values
// rather than numbers, so a datum row on 5 still matches a CRS whose ellipsoid resolved to 4.
const EllipsoidRow kEllipsoids[] = {
    {0, "GRS 80", 6378137.0, 298.257222101},
    {1, "WGS 84", 6378137.0, 298.257223563},
    {2, "Australian National", 6378160.0, 298.25},
    {3, "Krassovsky", 6378245.0, 298.3},
    {4, "International 1924", 6378388.0, 297.0},
    {5, "Hayford", 6378388.0, 297.0},
    {6, "Clarke 1880", 6378249.145, 293.465},
    {7, "Clarke 1866", 6378206.4, 294.9786982},
    {8, "Clarke 1866 (modified for Michigan)", 6378450.047484481, 294.9786982},
    {9, "Airy 1930", 6377563.396, 299.3249646},
    {10, "Bessel 1841", 6377397.155, 299.1528128},
    {11, "Everest (India 1830)", 6377276.345, 300.8017},
    {13, "Airy 1930 (modified for Ireland 1965)", 6377340.189, 299.3249646},
    {14, "Bessel 1841 (modified for Schwarzeck)", 6377483.865, 299.1528128},
    {15, "Clarke 1880 (modified for Arc 1950)", 6378249.145326, 293.4663076},
    {16, "Clarke 1880 (modified for Merchich)", 6378249.2, 293.46598},
    {17, "Everest (W. Malaysia and Singapore 1948)", 6377304.063, 300.8017},
    {18, "Fischer 1960", 6378166.0, 298.3},
    {19, "Fischer 1960 (modified for South Asia)", 6378155.0, 298.3},
    {20, "Fischer 1968", 6378150.0, 298.3},
    {21, "GRS 67", 6378160.0, 298.247167427},
    {22, "Helmert 1906", 6378200.0, 298.3},
    {23, "Hough", 6378270.0, 297.0},
    {24, "South American", 6378160.0, 298.25},
    {25, "Southeast Asia", 6378155.0, 298.3},
    {26, "Walbeck", 6376896.0, 302.78},
    {27, "WGS 60", 6378165.0, 298.3},
    {28, "WGS 66", 6378145.0, 298.25},
    {29, "WGS 72", 6378135.0, 298.26},
    {30, "Clarke 1880 (modified for IGN)", 6378249.2, 293.4660213},
    {31, "IAG 75", 6378140.0, 298.257222},
    {32, "MERIT 83", 6378137.0, 298.257},
    {33, "New International 1967", 6378157.5, 298.25},
    {35, "Bessel 1841 (modified for NGO 1948)", 6377492.0176, 299.15281},
    {36, "Clarke 1858", 6378293.639, 294.26068},
    {37, "Clarke 1880 (modified for Jamaica)", 6378249.136, 293.46631},
    {38, "Clarke 1880 (modified for Palestine)", 6378300.79, 293.46623},
    {39, "Everest (Brunei and East Malaysia)", 6377298.556, 300.8017},
    {40, "Everest (India 1956)", 6377301.243, 300.80174},
    {41, "Indonesian", 6378160.0, 298.247},
    {42, "NWL 9D", 6378145.0, 298.25},
    {43, "NWL 10D", 6378135.0, 298.26},
    {44, "OSU86F", 6378136.2, 298.25722},
    {45, "OSU91A", 6378136.3, 298.25722},
    {46, "Plessis 1817", 6376523.0, 308.64},
    {47, "Struve 1860", 6378297.0, 294.73},
    {48, "Everest (West Malaysia 1969)", 6377304.063, 300.8017},
    {49, "Irish (WOFO)", 6377542.178, 299.325},
    {50, "Everest (Pakistan)", 6377309.613, 300.8017},
    {51, "ATS77", 6378135.0, 298.257},
    {54, "Sphere (WGS 84 semi-major axis)", 6378137.0, 0.0},
};

// In the order the format lists its distance units; chains, links and rods
// are Gunter's, on the international foot.
const UnitRow kUnits[] = {
    {"mi", 1609.344, "Statute mile"},
    {"km", 1000.0, "kilometre"},
    {"in", 0.0254, "inch"},
    {"ft", 0.3048, "foot"},
    {"yd", 0.9144, "yard"},
    {"mm", 0.001, "millimetre"},
    {"cm", 0.01, "centimetre"},
    {"m", 1.0, "metre"},
    {"survey ft", 1200.0 / 3937.0, "US survey foot"},
    {"nmi", 1852.0, "nautical mile"},
    {"li", 0.201168, "link"},
    {"ch", 20.1168, "chain"},
    {"rd", 5.0292, "rod"},
    {"degree", 0.0, "degree"},
};

// These overloads give find_by_number one key per table: a projection's type, a datum's number or
// an ellipsoid's number.
int row_number(const ProjectionRow& row) {
    return row.type;
}
int row_number(const DatumRow& row) {
    return row.number;
}
int row_number(const EllipsoidRow& row) {
    return row.number;
}

// A binary search on that key. lower_bound finds the first row whose number is not below the one
// sought, and the equality check turns a gap into null: find_ellipsoid(12) lands on row 13 and
// returns null. The result is correct only while the table is ascending; with repeated numbers the
// first one would be returned.
template <class Row, std::size_t N>
const Row* find_by_number(const Row (&rows)[N], int number) {
    // The comparator takes (row, key) in the order in which lower_bound passes them, so no Row has
    // to be built from an int.
    auto it = std::lower_bound(std::begin(rows), std::end(rows), number,
                               [](const Row& row, int n) { return row_number(row) < n; });
    // A search past the last row, such as find_datum(2000), gives end and therefore null.
    return it != std::end(rows) && row_number(*it) == number ? &*it : nullptr;
}

} // namespace

// Each accessor writes the full row count into count and returns the static array, which exists
// for the whole program. Callers walk it in table order, and rows_by_datum and choose_datum rely
// on that order to prefer lower numbers.
const ProjectionRow* projection_rows(std::size_t& count) {
    count = std::size(kProjections);
    return kProjections;
}
// choose_datum calls this on every lookup with a shift; the array is static and never copied.
const DatumRow* datum_rows(std::size_t& count) {
    count = std::size(kDatums);
    return kDatums;
}
const EllipsoidRow* ellipsoid_rows(std::size_t& count) {
    count = std::size(kEllipsoids);
    return kEllipsoids;
}
const UnitRow* unit_rows(std::size_t& count) {
    count = std::size(kUnits);
    return kUnits;
}

// Null for a type with no row, e.g. 32; callers report the type as unknown.
const ProjectionRow* find_projection(int type) {
    return find_by_number(kProjections, type);
}
// Takes a datum number, not an EPSG code; codes are looked up through rows_by_datum instead.
const DatumRow* find_datum(int number) {
    return find_by_number(kDatums, number);
}
// choose_datum skips a datum row when this returns null.
const EllipsoidRow* find_ellipsoid(int number) {
    return find_by_number(kEllipsoids, number);
}

// A linear, case-insensitive match on the whole name, in table order. "FT" finds foot, "survey ft"
// needs its inner space, and "feet" matches nothing. An empty name matches no row, because every
// name in the table has characters.
const UnitRow* find_unit(std::string_view name) {
    for (const UnitRow& row : kUnits) {
        std::string_view known = row.name;
        // Comparing lengths first keeps std::equal, which takes only one full range, within the
        // bounds of name.
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                // The cast to unsigned char keeps tolower's argument in range for bytes above 127;
                // with a negative char its behaviour is undefined.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return &row;
    }
    // Null when no unit has that name.
    return nullptr;
}

} // namespace mifdriver::crs::detail
