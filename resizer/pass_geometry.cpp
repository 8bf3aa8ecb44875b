#include "resizer/pass_geometry.h"

#include "resizer/pass_steps.h"

ResizeGeometry passGeometry(QSize source, QSize box, int strip, const ResizeOptions& options,
                            QSize* sizedFor) {
    const PassOptions& pass = options.pass;
    if (pass.edgeSized()) {
        // The edge asked for is met exactly, the other side rounded: fitting into the rounded
        // box instead could take a pixel off the edge itself.
        QSize edges = edgeBox(source, pass.longEdge, pass.shortEdge);
        if (!options.enlarge && edges.width() > source.width())
            edges = source;
        if (sizedFor)
            *sizedFor = edges;
        ResizeGeometry geometry;
        geometry.scaled = edges;
        geometry.kept = QRect(QPoint(0, 0), edges);
        return geometry;
    }
    if (sizedFor)
        *sizedFor = box;
    return resizeGeometry(source, box, strip, options.mode, options.enlarge);
}
