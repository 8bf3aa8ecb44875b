#include "platform/animation_object_template.h"

AnimationObjectTemplate::AnimationObjectTemplate(QWidget* parent) : QWidget(parent) {
    hide();
}

void AnimationObjectTemplate::setPicture(const QImage& picture) {
    picture_ = picture.format() == QImage::Format_ARGB32_Premultiplied
                   ? picture
                   : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
