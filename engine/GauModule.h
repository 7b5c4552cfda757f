#pragma once

#include "GauWindow.h"

#include <QHash>
#include <QList>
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
// Parallel to cGau (same slots, sorted with it): the path of each gauge's own
// file, its GAUGES folder and its name as listed. Twins (files whose names
// differ only in case, or in several GAUGES folders) are slots of their own
// with the same name in cGau.
inline QStringList cGauFile;
inline int nGau = 0;
inline int nGauMax = 0;
inline int nGauUnused = 0;
inline QStringList colGauUsed;  // names panels use, order of first sight
inline QStringList colGauPanel; // parallel: panel file of first sight
// Every panel file that named a recorded name, in the order they were read,
// each once; colGauPanels[k] lists, in the order found, the positions in
// colPanelFiles of every panel file naming colGauUsed[k]. One position per
// panel file and name, so these grow with the gauge lines read.
inline QStringList colPanelFiles;
inline QList<QList<int>> colGauPanels;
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
// Scans every folder at the top of `simulatorPath` (with its trailing
// separator) whose upper-cased name is AIRCRAFT, in listing order, as one
// run: a real folder is entered once however many of them lead to it. A
// folder found there or below that cannot be listed raises platform::Error.
void ScanAircraftFolders(GauWindow& window, const QString& simulatorPath, bool bFindMode);
// The folders at the top of `simulatorPath` whose upper-cased name is
// `upperName`, each as a path with its trailing separator, in listing order.
// On Windows there is at most one.
QStringList TopFolders(const QString& simulatorPath, const QString& upperName);
// Lists the gauge files of every GAUGES folder of `simulatorPath`. Also
// remembers those folders for the cabinet check of FindMissingGauges.
void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath);
int MarkUnusedGauges(GauWindow& window, const QString& simulatorPath);
QString FormatSpaceEstimate(qint64 totalBytes);
void FillGaugeList(GauWindow& window);
// A referenced name counts as installed when cGau holds it or when a GAUGES
// folder the latest LoadInstalledGauges listed holds NAME.CAB (any letter
// case) at its top level; a name holding a separator matches neither.
int FindMissingGauges(GauWindow& window);

// The position in colGauUsed of each recorded name.
QHash<QString, int> UsedNamePositions();

// What a gauge list item tells about its gauge: "<file name>, <bytes> bytes"
// (the name alone when the file could not be measured, bytes < 0), then
// either "No panel uses this gauge" or "Used by N panel file(s):" with the
// first ten of `panels` (positions in colPanelFiles) and "and K more".
QString DescribeGauge(const QString& fileName, qint64 bytes, const QList<int>& panels);

// How many panel files name the installed gauge `name` (upper case).
int PanelCountOf(const QHash<QString, int>& positions, const QString& name);

} // namespace GauModule
