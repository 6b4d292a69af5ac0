#pragma once
// The UI widgets in one include: state and behaviour of every widget, hit testing and the
// event system. Nothing here draws; the renderer reads these components.
//
// Implemented: RectTransform layout, Canvas (sort order, reference-resolution fit),
// CanvasGroup, RectMask2D, Text, Image (fill), RawImage, WorldView, Button (with access keys), Toggle,
// InputField, Dropdown, Slider, ScrollRect, Modal, EventSystem (pointer, keys, selection,
// Tab order, modal scope), horizontal, vertical and grid layout groups and the content
// size fitter.
// Missing: per-child layout elements, scroll inertia, toggle groups,
// scrollbars, caret placement by pointer position (the caret goes to the end).

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutMirror.h"
#include "engine/ui/Modal.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/WorldView.h"

// Registers every UI component type with ComponentRegistry, so scene and prefab files can
// use them. Call once at start-up, after the Engine exists (repeat calls do nothing).
void RegisterUiComponents();
