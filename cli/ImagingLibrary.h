// The commands that need QtGui (reading BMP and PNG pictures) run their work in the
// bitmap import library (BitmapImport.h), loaded only for them.
#pragma once

#include <string>

namespace varnholt::cli {

// Loads the library and calls its function Symbol, of the form
//   int Symbol(const char* In, const char* Out, char* Message, size_t MessageSize)
// with In and Out. Raises Exception with the function's message when it returns non-zero,
// or when the library or the function cannot be loaded; returns the message it left when
// it succeeded (a warning; empty when there is none).
std::string RunImagingFunction(const char* Symbol, const std::string& In, const std::string& Out);

} // namespace varnholt::cli
