#include "support/buildtree.h"

#include "data/modules.h"

#include <QtGlobal>

void useBuildTree()
{
    modules::useFolder(QStringLiteral(MORVANE_BUILD_DIR));
}

// Before main(): modules the test itself loads come from the build tree too.
Q_CONSTRUCTOR_FUNCTION(useBuildTree)

ModulesMissing::ModulesMissing()
{
    modules::useFolder(m_empty.path());
}

ModulesMissing::~ModulesMissing()
{
    useBuildTree();
}
