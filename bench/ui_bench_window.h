#pragma once
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"

#include <QString>

#include <functional>

// A shown 1200 × 900 main window with a synthetic library loaded (written once per process under
// file_name). It lives until the process ends, so a benchmark keeps it in a function-local static.
kolmo::XMLParamEditor& shown_window_with_library(const QString& file_name,
                                                 const kolmo::test::SyntheticLibraryOptions& options);

// Runs action, answering every dialog it opens at once: a choice or prompt gets `pick`, a box its OK.
void answered_at_once(const std::function<void()>& action, const QString& pick = QString());

// The same window over `elements` elements with 30 parameters each in 200 folders, every element
// filtered: what the bulk-edit benchmarks work on. With `shared_tags` 25 parameters of each element
// share their tag with others of it, as in many real libraries.
kolmo::XMLParamEditor& shown_window_all_filtered(const QString& file_name, int elements = 20000,
                                                 bool shared_tags = false);
