#include "platform/animation_object_template.h"

AnimationObjectTemplate::AnimationObjectTemplate(QWidget* parent) : QWidget(parent) {
    hide();
}

void AnimationObjectTemplate::setPicture(const QImage& picture) {
    const QImage::Format wanted =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    picture_ = picture.format() == wanted ? picture : picture.convertToFormat(wanted);
}
