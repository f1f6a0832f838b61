#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "creature/CreatureView.h"

int main(int, char**) {
    // The label boxes show these names in place: the table lives as long as the windows.
    ControlSpec controls[control::Count];
    buildControlTable(controls);

    ModelerApplication::Get()->Setup(makeCreatureView, controls, control::Count);
    int status = ModelerApplication::Get()->Run();
    delete ModelerApplication::Get();
    return status;
}
