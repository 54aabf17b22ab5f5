#include "view/Keyboard.h"

#include "platform/ui/KeyCodes.h"
#include "view/SceneView.h"

KeyModifierFlags& ModifierFlags()
{
    static KeyModifierFlags flags;
    return flags;
}

void HandleKeyDown(CSceneView* host, int vk, QWidget* window)
{
    (void)host;
    (void)window;
    KeyModifierFlags& flags = ModifierFlags();
    if (vk == ui::VK_SHIFT)
        flags.shift = 1;
    else if (vk == ui::VK_CONTROL)
        flags.ctrl = 1;
    else if (vk == ui::VK_MENU)
        flags.alt = 1;
}

void HandleKeyUp(CSceneView* host, int vk)
{
    (void)host;
    KeyModifierFlags& flags = ModifierFlags();
    if (vk == ui::VK_SHIFT)
        flags.shift = 0;
    else if (vk == ui::VK_CONTROL)
        flags.ctrl = 0;
    else if (vk == ui::VK_MENU)
        flags.alt = 0;
}
