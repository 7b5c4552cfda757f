#pragma once

#include <QString>

// A small JSON writer that keeps its keys in the order they are written, so
// the output reads in the order its fields are documented.
namespace console::json {

// `text` as a JSON string, quotes included.
QString quoted(const QString& text);

} // namespace console::json
