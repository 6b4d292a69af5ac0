// Field lists of the UI components and their registration.

#include "engine/core/Reflect.h"
#include "engine/ui/UI.h"

// Lists the stored layout values. localPosition is left out because it is derived: for a rectangle
// below a canvas root, x and y come from the anchors and anchoredPosition, so a second entry for
// them would write the same data.
void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    // C++ offers no enumerator names at run time, so the names are paired by hand, here and in the
    // other tables below. A new enumerator needs its own pair, and the string doesn't follow when
    // the C++ name is changed.
    DefineEnum<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                            {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                            {"WorldSpace", RenderMode::WorldSpace}});
    // referenceResolution is more than a display setting: RectTransform::rect() uses it as the
    // size of the canvas root, so every rectangle anchored below depends on it.
    t.Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("referenceResolution", &Canvas::referenceResolution);
}

// These settings reach beyond their own object: Selectable::IsInteractable() asks CanvasGroup as
// well as the widget's own flag, so a widget whose interactable is true can still be disabled.
void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// The entries shared by drawn components stand here once. Text, Image, RawImage and WorldView are
// registered with Graphic as their base and list just what they add.
void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Text::Reflect(TypeBuilder<Text>& t) {
    DefineEnum<FontStyle>({{"Normal", FontStyle::Normal},
                           {"Bold", FontStyle::Bold},
                           {"Italic", FontStyle::Italic},
                           {"BoldAndItalic", FontStyle::BoldAndItalic}});
    DefineEnum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                            {"UpperCenter", TextAnchor::UpperCenter},
                            {"UpperRight", TextAnchor::UpperRight},
                            {"MiddleLeft", TextAnchor::MiddleLeft},
                            {"MiddleCenter", TextAnchor::MiddleCenter},
                            {"MiddleRight", TextAnchor::MiddleRight},
                            {"LowerLeft", TextAnchor::LowerLeft},
                            {"LowerCenter", TextAnchor::LowerCenter},
                            {"LowerRight", TextAnchor::LowerRight}});
    DefineEnum<BaseDirection>({{"Auto", BaseDirection::Auto},
                               {"LeftToRight", BaseDirection::LeftToRight},
                               {"RightToLeft", BaseDirection::RightToLeft}});
    // alignment and alignmentMirrored belong together: LayoutMirror swaps the first and flips the
    // second in one go, so code that copies or edits one should treat the other with it.
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("alignment", &Text::alignment)
        .Field("wordWrap", &Text::wordWrap)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("isRightToLeftText", &Text::isRightToLeftText)
        .Field("baseDirection", &Text::baseDirection)
        .Field("alignmentMirrored", &Text::alignmentMirrored);
}

void Image::Reflect(TypeBuilder<Image>& t) {
    DefineEnum<Type>(
        {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}});
    DefineEnum<FillMethod>({{"Horizontal", FillMethod::Horizontal},
                            {"Vertical", FillMethod::Vertical},
                            {"Radial90", FillMethod::Radial90},
                            {"Radial180", FillMethod::Radial180},
                            {"Radial360", FillMethod::Radial360}});
    // The plain entries point straight at data members, while fillAmount names a getter and a
    // setter, so a write to it goes through SetFillAmount and not directly to a member.
    t.Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
}

void RawImage::Reflect(TypeBuilder<RawImage>& t) {
    t.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

// camera alone carries the Required mark; subject and sky are listed without it.
void WorldView::Reflect(TypeBuilder<WorldView>& t) {
    t.Field("camera", &WorldView::camera, Required).Field("subject", &WorldView::subject).Field("sky", &WorldView::sky);
}

// Just the settings are listed. The pointer flags pointerInside_ and pointerDown_ are run-time
// state that the pointer handlers set and OnDisable() clears, and the selection state is worked
// out from them on demand. The five colours are the ones currentTint() chooses between.
void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("selectedColor", &Selectable::selectedColor)
        .Field("disabledColor", &Selectable::disabledColor);
}

// Letter case in accessKeys doesn't matter, since HasAccessKey() compares without it. onClick has
// no entry, so listeners are attached in code.
void Button::Reflect(TypeBuilder<Button>& t) { t.Field("accessKeys", &Button::accessKeys); }

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    // isOn goes through SetIsOnWithoutNotify, so setting it by name updates the graphic but
    // doesn't fire onValueChanged. The order of the two entries is not critical: with no graphic
    // set yet the update does nothing, and Toggle::OnEnable() repeats it.
    t.Field("graphic", &Toggle::graphic).Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
}

void InputField::Reflect(TypeBuilder<InputField>& t) {
    DefineEnum<ContentType>({{"Standard", ContentType::Standard},
                             {"Autocorrected", ContentType::Autocorrected},
                             {"IntegerNumber", ContentType::IntegerNumber},
                             {"DecimalNumber", ContentType::DecimalNumber},
                             {"Alphanumeric", ContentType::Alphanumeric},
                             {"Name", ContentType::Name},
                             {"EmailAddress", ContentType::EmailAddress},
                             {"Password", ContentType::Password},
                             {"Pin", ContentType::Pin}});
    DefineEnum<LineType>({{"SingleLine", LineType::SingleLine},
                          {"MultiLineSubmit", LineType::MultiLineSubmit},
                          {"MultiLineNewline", LineType::MultiLineNewline}});
    // textComponent is marked Required, placeholder is not. text is the one entry here with a
    // getter and a setter; the others are bound to their members, so writing them runs no
    // InputField method.
    t.Field("textComponent", &InputField::textComponent, Required)
        .Field("placeholder", &InputField::placeholder)
        .Field("contentType", &InputField::contentType)
        .Field("lineType", &InputField::lineType)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("readOnly", &InputField::readOnly)
        .Field("onFocusSelectAll", &InputField::onFocusSelectAll)
        .Property("text", &InputField::textCopy, &InputField::SetTextWithoutNotifyCopy);
}

// OptionData describes one entry of a dropdown, not a component: it has a field list but no line
// in RegisterUiComponents().
void Dropdown::OptionData::Reflect(TypeBuilder<OptionData>& t) {
    t.Field("text", &OptionData::text).Field("image", &OptionData::image);
}

void Dropdown::Reflect(TypeBuilder<Dropdown>& t) {
    // value uses the setter without notification, as Toggle and Slider do for their values, so
    // filling in a dropdown by name is kept apart from a choice made by the player.
    t.Field("options", &Dropdown::options)
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Property("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify);
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    DefineEnum<Direction>({{"LeftToRight", Direction::LeftToRight},
                           {"RightToLeft", Direction::RightToLeft},
                           {"BottomToTop", Direction::BottomToTop},
                           {"TopToBottom", Direction::TopToBottom}});
    // value stands after the range and wholeNumbers, and that order matters if entries are applied
    // as listed: SetValueWithoutNotify constrains against the range of that moment. With maxValue
    // still at its default of 1, a value of 50 would be stored as 1, and raising maxValue to 100
    // afterwards would not bring it back.
    t.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Property("value", &Slider::value, &Slider::SetValueWithoutNotify);
}

void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
    DefineEnum<MovementType>({{"Unrestricted", MovementType::Unrestricted},
                              {"Elastic", MovementType::Elastic},
                              {"Clamped", MovementType::Clamped}});
    // content is marked Required; viewport may stay unset, in which case ViewCanvasRect() uses the
    // scroll rect's own rectangle. The scroll position has no entry because it isn't stored here:
    // it follows from where the content's own RectTransform lies.
    t.Field("content", &ScrollRect::content, Required)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

void EventSystem::Reflect(TypeBuilder<EventSystem>& t) {
    t.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

// Gives each component type its name and its base type. Bases registered here come before the
// types that build on them, for example Graphic before Text, UIBehaviour before Selectable before
// Button, and LayoutGroup before HorizontalOrVerticalLayoutGroup. Put a new type after its base to
// keep this order, and name the same base as its class declaration does.
void RegisterUiComponents() {
    ComponentRegistry::Register<RectTransform, Transform>("RectTransform");
    ComponentRegistry::Register<Canvas, Behaviour>("Canvas");
    ComponentRegistry::Register<CanvasGroup, Behaviour>("CanvasGroup");
    ComponentRegistry::Register<RectMask2D, Behaviour>("RectMask2D");
    ComponentRegistry::Register<Graphic, Behaviour>("Graphic");
    ComponentRegistry::Register<Text, Graphic>("Text");
    ComponentRegistry::Register<Image, Graphic>("Image");
    ComponentRegistry::Register<RawImage, Graphic>("RawImage");
    ComponentRegistry::Register<WorldView, Graphic>("WorldView");
    ComponentRegistry::Register<UIBehaviour, Behaviour>("UIBehaviour");
    ComponentRegistry::Register<Selectable, UIBehaviour>("Selectable");
    ComponentRegistry::Register<Button, Selectable>("Button");
    ComponentRegistry::Register<Toggle, Selectable>("Toggle");
    ComponentRegistry::Register<InputField, Selectable>("InputField");
    ComponentRegistry::Register<Dropdown, Selectable>("Dropdown");
    ComponentRegistry::Register<Slider, Selectable>("Slider");
    ComponentRegistry::Register<ScrollRect, UIBehaviour>("ScrollRect");
    ComponentRegistry::Register<EventSystem, Behaviour>("EventSystem");
    ComponentRegistry::Register<LayoutGroup, Behaviour>("LayoutGroup");
    ComponentRegistry::Register<HorizontalOrVerticalLayoutGroup, LayoutGroup>("HorizontalOrVerticalLayoutGroup");
    ComponentRegistry::Register<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>("HorizontalLayoutGroup");
    ComponentRegistry::Register<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>("VerticalLayoutGroup");
    ComponentRegistry::Register<GridLayoutGroup, LayoutGroup>("GridLayoutGroup");
    ComponentRegistry::Register<ContentSizeFitter, Behaviour>("ContentSizeFitter");
    // Modal has an empty field list, so its presence on an object is its whole setting; it still
    // needs a line here to have a name.
    ComponentRegistry::Register<Modal, Behaviour>("Modal");
}
