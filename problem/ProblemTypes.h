// The small value types that describe a problem everywhere in the program:
// problem type, model class, length unit, precision level, problem flags and
// link kinds, with the link table that says which problem may take data from
// which.  They are plain integers in memory (32-bit) and in files (16-bit or
// 32-bit, as each format says), so tables indexed by them stay simple.
//
// Values read from a file are range-checked with the IsValid... functions
// before they are stored; every table lookup by problem type tolerates heat
// dynamics (3), which has a name and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Problem type

enum ProblemType : int {
    ProblemElectrostatics = 0,
    ProblemMagnetostatics = 1,
    ProblemHeatTransfer = 2,
    ProblemHeatDynamics = 3,  // listed by name only: no data, solver or results
    ProblemStress = 4,
    ProblemCurrentFlow = 5,
    ProblemHarmonic = 6,      // time-harmonic magnetics: the frequency applies
};
inline constexpr int kProblemTypeCount = 7;

constexpr bool IsValidProblemType(int type) { return type >= 0 && type < kProblemTypeCount; }

// The name of a type ("electrostatics", ...): its line of the type-name list.
// Empty for a value outside 0..6.
std::string ProblemTypeName(int type);

// The extension of the property data file of a type (".des", ...); empty for
// heat dynamics and for values outside 0..6.
const char* DataFileExtension(int type);

// The postprocessor family that shows the results of a type.
enum ResultsFamily : int {
    FamilyNone = -1,  // heat dynamics and values outside 0..6
    FamilyScalar = 0,
    FamilyStress = 1,
    FamilyHarmonic = 2,
};
ResultsFamily ResultsFamilyOf(int type);

// Whether a type has property data documents (every type but heat dynamics).
inline bool HasDataDocuments(int type) { return DataFileExtension(type)[0] != '\0'; }

// ---------------------------------------------------------------------------
// Model class

enum ModelClass : int {
    ClassPlaneParallel = 0,  // fields invariant along z
    ClassAxisymmetric = 1,   // r-z half plane: x is the axial coordinate, y the radius
};
inline constexpr int kModelClassCount = 2;

constexpr bool IsValidModelClass(int modelClass) { return modelClass >= 0 && modelClass < kModelClassCount; }

// ---------------------------------------------------------------------------
// Length unit

enum LengthUnit : int {
    UnitMetres = 0,
    UnitMillimetres = 1,
    UnitCentimetres = 2,
    UnitKilometres = 3,
    UnitInches = 4,
    UnitFeet = 5,
    UnitMiles = 6,
    UnitMicrons = 7,
};
inline constexpr int kLengthUnitCount = 8;

// Metres per unit, the one table every reader and writer of lengths shares.
// The mile is 1609.0 m (not the international 1609.344): files written with
// it must keep reading back to the same coordinates.
inline constexpr std::array<double, kLengthUnitCount> kMetresPerUnit = {
    1.0, 0.001, 0.01, 1000.0, 0.0254, 0.3048, 1609.0, 0.000001,
};

constexpr bool IsValidLengthUnit(int unit) { return unit >= 0 && unit < kLengthUnitCount; }

// Factor of a valid unit: metres per unit, and its inverse (what files record).
inline double MetresPerUnit(int unit) { return kMetresPerUnit[static_cast<std::size_t>(unit)]; }
inline double UnitsPerMetre(int unit) { return 1.0 / MetresPerUnit(unit); }

// The unit whose factor matches a stored units-per-metre value: the first i
// with |stored * metres per unit[i] - 1| < 0.001; -1 when none does (NaN
// included), and the caller keeps the unit it had.
int LengthUnitFromUnitsPerMetre(double unitsPerMetre);

// ---------------------------------------------------------------------------
// Precision level: the solvers' index into their convergence targets.

enum PrecisionLevel : int {
    PrecisionDraft = 0,
    PrecisionNormal = 1,  // the default of a new problem
    PrecisionHigh = 2,
};
inline constexpr int kPrecisionLevelCount = 3;

constexpr bool IsValidPrecisionLevel(int level) { return level >= 0 && level < kPrecisionLevelCount; }

// ---------------------------------------------------------------------------
// Problem flags (a bit set).  Bits 1, 2 and 4 change the solution; bit 8 is a
// display choice only.  Bits not named here are kept as read.

enum ProblemFlag : int {
    FlagPlaneStrain = 1,  // stress analysis: plane strain (clear: plane stress)
    FlagNonlinear = 2,    // recomputed before every solve and every save
    FlagHasLinks = 4,     // recomputed likewise: set exactly when there are links
    FlagPolar = 8,        // polar coordinates for entry and display
};
inline constexpr int kSolutionFlags = ~FlagPolar;

// ---------------------------------------------------------------------------
// Links between problems

enum LinkKind : int {
    LinkForces = 10,       // from electrostatic, magnetostatic and time-harmonic problems
    LinkTemperature = 20,  // from heat-transfer problems
    LinkHeat = 30,         // generated heat from current-flow and time-harmonic problems
};

constexpr bool IsLinkKind(int code) { return code == LinkForces || code == LinkTemperature || code == LinkHeat; }

// A problem holds at most this many links.
inline constexpr int kMaxLinks = 3;

// One link of a problem.  A link just added in the Links page holds its list
// text id (1500..1503) as code, linked type -1 and value -1 until the link
// check converts it.  The value is stored, copied and compared, nothing more.
struct CProblemLink {
    std::int32_t m_nCode = 0;
    std::string m_szPath;  // absolute path of the linked problem file
    std::int32_t m_nLinkedType = -1;
    float m_fValue = -1.0f;

    // Exact comparison (paths are case-sensitive on this system).
    bool operator==(const CProblemLink&) const = default;
};

// The link table: the list text id (1500..1503) of the link that a problem of
// type `takingType` can take from a problem of type `linkedType`, 0 for none
// (and for values outside 0..6).
int LinkTableText(int takingType, int linkedType);

// The list text id of a stored link: code 10 gives 1500 when the linked type
// is electrostatics and 1501 otherwise, 20 gives 1502, 30 gives 1503; 0 for
// any other code.
int LinkTextOfStoredLink(int code, int linkedType);

// The link kind named by a list text id (1500, 1501 -> 10; 1502 -> 20;
// 1503 -> 30); 0 for anything else.
int LinkKindOfText(int textId);

// Whether a link of kind `code` can come from a problem of `linkedType`:
// forces from types 0, 1, 6; temperature from 2; heat from 5, 6.
bool LinkKindFitsType(int code, int linkedType);

// Whether a just-added link (code = list text id) can come from a problem of
// `linkedType`: 1500 from 0; 1501 from 1, 6; 1502 from 2; 1503 from 5, 6.
bool LinkTextFitsType(int textId, int linkedType);
