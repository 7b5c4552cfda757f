#pragma once

#include "GauWindow.h"

#include <QString>
#include <QStringList>

// The gauge analysis module: the engine's tables, which live for the whole
// run and are rebuilt by every Scan and Find, and the steps that fill them.
//
// Index bases: cSysGau and cGau keep slot 0 empty and hold their names in
// slots 1..n, so cGau[i] is the i-th installed gauge. The three col* lists
// are plain 0-based lists: position k (from 1) is index k - 1.
namespace GauModule {

// Thrown out of a step when the window's yield says the program is closing.
// The command that ran the step catches it and returns without touching
// anything else.
struct Stopped {};

inline QStringList cSysGau; // exclusion names, upper case, sorted after loading
inline int nSysGau = 0;
inline QStringList cGau; // installed gauges; "*" prefix = unused
inline int nGau = 0;
inline int nGauMax = 0;
inline int nGauUnused = 0;
inline QStringList colGauUsed;    // names panels use, order of first sight
inline QStringList colGauPanel;   // parallel: panel file of first sight
inline QStringList colGauMissing; // report lines of the latest Find
inline bool bFillingList = false;

// Table resets of the Scan and Find commands, in the order they happen.
void ResetForScan();
void ResetForFind();

// Ascending (or descending) ordinal sort of slots nLow..nHigh of `items`;
// both -1 means the whole list.
void SortStrings(QStringList& items, bool bDescending = false, int nLow = -1, int nHigh = -1);
bool CompareForSort(const QString& a, const QString& b, bool bDescending);
int RandomPivot(int nLow, int nHigh);
void SwapItems(QString& a, QString& b);

// Whether an entry exists (see platform::fs::dirEntry).
QString DirEntry(const QString& path, int mask);

// The simulator folder the registry records, native, or "".
QString ReadSimulatorPath();

// Whether `folder` (the folder list's path) holds "aircraft", "gauges" and
// "fs2002.exe".
bool IsSimulatorFolder(const QString& folder);

// Engine steps. Each may throw platform::Error (uncaught by design) or
// Stopped. Counts are plain ints: no table stops at 32767 names.
void LoadExclusionList();
// Enters every real folder at most once per call, however many links lead
// to it, so a link back to a parent folder ends.
void ScanPanelFolder(GauWindow& window, const QString& cFolder, bool bFindMode);
// Also remembers `simulatorPath` for the cabinet check of FindMissingGauges.
void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath);
int MarkUnusedGauges(GauWindow& window, const QString& simulatorPath);
QString FormatSpaceEstimate(qint64 totalBytes);
void FillGaugeList(GauWindow& window);
// A referenced name counts as installed when cGau holds it or when the
// GAUGES folder the latest LoadInstalledGauges listed holds NAME.CAB (any
// letter case) at its top level; a name holding a separator matches neither.
int FindMissingGauges(GauWindow& window);

} // namespace GauModule
