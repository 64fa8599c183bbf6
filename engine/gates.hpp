// gates.hpp - the build date code and the version gates on engine calls.
#pragma once

namespace pyqul::engine {

// The build date code (yyyymmdd) that the last open call returned; 0 until then.
// Every version gate compares with it; scripts may also assign it.
extern int vers_quldll;

// Engine calls that older engine libraries lack, each made only from a build date on.
enum class Gate {
    DemandWalk,   // CSNodebyID, GetNbCsmPair, GetNextCsmPair
    RefDate,      // cGetDateref
    SaveFile,     // fSaveFile
    HeadLossEdit, // cSetDensity, cAddSHL, cModSHL, cClearSHL
    HeadLossEntry // cSHLTableEntry
};

inline constexpr int gate_dates[] = {
    20140617, // DemandWalk
    20140816, // RefDate
    20141001, // SaveFile
    20150527, // HeadLossEdit
    20150610, // HeadLossEntry
};

// True when the engine that was opened offers the calls behind `gate`.
inline bool gate_open(Gate gate) { return vers_quldll >= gate_dates[static_cast<int>(gate)]; }

} // namespace pyqul::engine
