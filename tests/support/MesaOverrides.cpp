/*
 * Builds NAME=value strings that lower the reported OpenGL version and, with a leading minus,
 * remove extensions.
 */
#include "tests/support/MesaOverrides.h"

namespace MesaOverrides {

QStringList withoutShaders()
{
    return { QStringLiteral("MESA_GL_VERSION_OVERRIDE=1.5"),
             QStringLiteral("MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_shader -GL_ARB_fragment_shader") };
}

} // namespace MesaOverrides
