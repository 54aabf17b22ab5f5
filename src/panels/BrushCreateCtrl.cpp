/*
 * Runs the freehand brush dialog. Mouse events feed Track, which turns a dialog position into
 * square units and updates the readout. While the left button is held, Track also blackens the
 * pixel and appends a world sample along with its square position. Refresh wipes the square and
 * both lists together. OK passes the lists to the editor, and only when it reports more than zero
 * does it open a copy panel before closing.
 */
#include "panels/BrushCreateCtrl.h"

#include "edit/EditController.h"
#include "panels/CopyPosRotScaleCtrl.h"
#include "platform/ui/DialogTemplate.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kSquareUnits = 40; // the square spans -20 to 20 on both axes
// The pixel of the square's centre (110), where both axes read zero.
constexpr int kCentre = CBrushCreateCtrl::kSquare / 2;
// The geometry given to the copy panel that OK opens.
constexpr QRect kPanelRect{ 350, 340, 350, 100 };

// The drawing square: a yellow field with grey axes through its centre and the corner values.
QImage BlankSquare()
{
    QImage image(CBrushCreateCtrl::kSquare, CBrushCreateCtrl::kSquare, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 128));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(kCentre, 0, kCentre, CBrushCreateCtrl::kSquare - 1);
    painter.drawLine(0, kCentre, CBrushCreateCtrl::kSquare - 1, kCentre);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(QRect(3, 2, 60, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("-20, 20"));
    painter.drawText(QRect(CBrushCreateCtrl::kSquare - 63, CBrushCreateCtrl::kSquare - 14, 60, 12),
        Qt::AlignRight | Qt::AlignBottom, QStringLiteral("20, -20"));
    return image;
}

} // namespace

CBrushCreateCtrl::CBrushCreateCtrl(CEditController& editor, QWidget* mainWindow)
    : QDialog(mainWindow)
    , m_editor(editor)
{
    ui::SetUpTemplate(m_form, static_cast<QDialog*>(this));
    // The square sits at a fixed place: sample positions count from its corner.
    m_form.drawingArea->setFrameShape(QFrame::NoFrame);
    // Track subtracts kSquareAt from dialog positions, so the area has to start exactly there.
    m_form.drawingArea->setGeometry(kSquareAt, kSquareAt, kSquare, kSquare);
    // Mouse events pass through the label to the dialog's handlers. Mouse tracking then delivers
    // moves without a button held, so the readout follows the pointer.
    m_form.drawingArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    m_square = BlankSquare();
    ShowSquare();
    connect(m_form.refreshButton, &QPushButton::clicked, this, &CBrushCreateCtrl::OnRefresh);
    connect(m_form.flatCheck, &QCheckBox::toggled, this, [this](bool checked) { m_flat = checked; });
    connect(m_form.okButton, &QPushButton::clicked, this, &CBrushCreateCtrl::accept);
    connect(m_form.cancelButton, &QPushButton::clicked, this, &CBrushCreateCtrl::reject);
}

void CBrushCreateCtrl::ShowSquare()
{
    m_form.drawingArea->setPixmap(QPixmap::fromImage(m_square));
}

void CBrushCreateCtrl::Track(int px, int py)
{
    const int sx = px - kSquareAt;
    const int sy = py - kSquareAt;
    const int width = m_form.drawingArea->width();
    const int height = m_form.drawingArea->height();
    // A drawing area too small to hold a unit takes no sample.
    if (width < kSquareUnits || height < kSquareUnits)
        return;
    // With a 220-pixel area there are 5.5 pixels per unit. Dialog x 14 gives sx 0 and h -20, and x
    // 124 gives sx 110 and h 0. The vertical value is negated, so the top edge reads +20, matching
    // the corner labels.
    const float h = float(sx - kCentre) / (float(width) / kSquareUnits);
    const float v = -float(sy - kCentre) / (float(height) / kSquareUnits);
    m_form.readout->setText(QString::asprintf("z: %.6f     y: %.6f", double(h), double(v)));
    // The readout updates regardless, but a sample is taken only while the button is down and
    // below both the dialog's cap and the editor's room for points.
    if (!m_buttonDown || m_samples.size() >= std::size_t(kMaxSamples) || m_samples.size() >= m_editor.PointRoom())
        return;
    // A position outside the image paints nothing, yet its sample is still recorded below.
    if (sx >= 0 && sy >= 0 && sx < m_square.width() && sy < m_square.height()) {
        m_square.setPixel(sx, sy, qRgb(0, 0, 0));
        ShowSquare();
    }
    // A flat brush lies in x/y; otherwise the profile lies in the z/y plane, with the horizontal
    // value on z as the readout labels it.
    m_samples.push_back(m_flat ? Vector{ h, v, 0.0f } : Vector{ 0.0f, v, h });
    // Pushed in step with m_samples, so index i of each list describes the same sample.
    m_mouse.push_back({ sx, sy });
}

void CBrushCreateCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // Set before Track so that the press point itself becomes the first sample.
    m_buttonDown = true;
    const QPoint at = event->position().toPoint();
    if (at.x() > 10 && at.x() < 234 && at.y() > 10 && at.y() < 234)
        Track(at.x(), at.y());
}

void CBrushCreateCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (at.x() > 10 && at.x() < 236 && at.y() > 10 && at.y() < 234)
        Track(at.x(), at.y());
}

void CBrushCreateCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_buttonDown = false;
    QDialog::mouseReleaseEvent(event);
}

void CBrushCreateCtrl::OnRefresh()
{
    m_square = BlankSquare();
    ShowSquare();
    // Both lists are cleared together to keep their indices matched.
    m_samples.clear();
    m_mouse.clear();
}

void CBrushCreateCtrl::accept()
{
    // Outside draw mode, or without samples, the brush makes nothing.
    if (m_editor.AddBrush(m_samples, m_mouse) > 0) {
        // The panel has no owner that deletes it: it deletes itself when closed.
        auto* panel = new CCopyPosRotScaleCtrl(m_editor, parentWidget());
        panel->setGeometry(kPanelRect);
        panel->show();
    }
    QDialog::accept();
}
