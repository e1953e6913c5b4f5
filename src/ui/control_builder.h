#pragma once

#include <span>

#include "ui/control_spec.h"
#include "ui/twips.h"

class QWidget;

namespace mp3tohtml {

// Creates the controls of a layout table in `client`, each named after its row. The option
// buttons of one container form one exclusive group. Labels, lines and frames go below the other
// controls, as the lightweight controls of the original toolkit did.
void buildControls(QWidget* client, std::span<const ControlSpec> table, const Twips& twips);

}  // namespace mp3tohtml
