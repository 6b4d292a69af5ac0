#pragma once
// The rendering layer in one include: the backend interface and its SDL2 and null
// backends, canvas drawing, text layout, SDL input, the window main loop, sound
// (SDL2_mixer), screenshots and the drawing check the screenshot tests use. SDL's own
// headers stay inside the .cpp files.

#include "engine/render/CanvasRenderer.h"
#include "engine/render/DrawCheck.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/SdlAudio.h"
#include "engine/render/SdlInput.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/SdlWindow.h"
#include "engine/render/TextLayout.h"
