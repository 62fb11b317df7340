#pragma once

#include <Qt>

namespace SurfaneKeys {

// Windows virtual-key code of a Qt key (US layout for the punctuation keys);
// 0 when the key has none. Keypad keys carry Qt::KeypadModifier.
uint virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace SurfaneKeys
