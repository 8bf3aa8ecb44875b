#include "resizer/pass_geometry.h"

#include "resizer/pass_steps.h"

ResizeGeometry passGeometry(QSize source, QSize box, int strip, const ResizeOptions& options,
                            QSize* sizedFor) {
    const PassOptions& pass = options.pass;
    if (pass.edgeSized()) {
        const QSize edges = edgeBox(source, pass.longEdge, pass.shortEdge);
        if (sizedFor)
            *sizedFor = edges;
        return resizeGeometry(source, edges, 0, ResizeMode::Fit, options.enlarge);
    }
    if (sizedFor)
        *sizedFor = box;
    return resizeGeometry(source, box, strip, options.mode, options.enlarge);
}
