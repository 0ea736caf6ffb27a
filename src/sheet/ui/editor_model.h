#pragma once
// The model and delegate the editor's grid shows the sheet through.

#include "sheet/ui/editor_stand_in_model.h"

namespace fw {
using TEditorModel = editor_detail::TStandInModel;
using TEditorDelegate = editor_detail::TStandInDelegate;
} // namespace fw
