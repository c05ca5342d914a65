#pragma once

#include <QStringList>

// Mesa's overrides, which make the driver claim less than it has, as
// NAME=value for a program's environment.
namespace MesaOverrides {

// OpenGL 1.5 with the shader objects but neither kind of shader.
QStringList withoutShaders();

} // namespace MesaOverrides
