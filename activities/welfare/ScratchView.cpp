/*
 * Builds the scratch card and tracks the wipe. The factories store the picture names, then setUp
 * lays out the cover picture and, above it, the prize picture with a centred message and three
 * small labels, and masks the prize picture with a shape layer. Touches add points to one path
 * that the layer strokes, so the prize shows only along the wiped track. Each ended or cancelled
 * touch checks whether the track's box covers three fixed points; once it does, the mask is
 * dropped and the completion runs, until resetThisView closes the card again.
 */
#include "activities/welfare/ScratchView.h"

#include <algorithm>
#include <limits>

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

// Any type other than kBuiltInPictures takes the stored names, even empty ones.
constexpr int kBuiltInPictures = 1;
constexpr int kNamedPictures = 2;

std::shared_ptr<platform::Label> smallLabel(const Rect& frame, double fontSize) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, Color::whiteColor(), fontSize, 1,
                               platform::TextAlignment::Center);
  return label;
}

}  // namespace

ScratchView::ScratchView(const Rect& frame) : View(frame) {}

std::shared_ptr<ScratchView> ScratchView::initWithFrame(const Rect& frame,
                                                        const std::string& mesageStr) {
  auto card = platform::make<ScratchView>(frame);
  card->setUp(mesageStr, kBuiltInPictures);
  return card;
}

std::shared_ptr<ScratchView> ScratchView::initWithFrame(const Rect& frame,
                                                        const std::string& mesageStr,
                                                        const std::string& topImg,
                                                        const std::string& bottomImg) {
  auto card = platform::make<ScratchView>(frame);
  // The names must be stored before setUp, because viewAddSubViewsWithType reads them while it
  // builds the pictures.
  card->topImgStr_ = topImg;
  card->bottomImgStr_ = bottomImg;
  card->setUp(mesageStr, kNamedPictures);
  return card;
}

void ScratchView::setUp(const std::string& mesageStr, int type) {
  setBackgroundColor(Color::clear());
  setClipsToBounds(true);
  mesageStr_ = mesageStr;
  // Views come before layers, because settingSubLayers sets the mask on bottomView_, which must
  // exist by then.
  viewAddSubViewsWithType(type);
  settingSubLayers();
}

void ScratchView::viewAddSubViewsWithType(int type) {
  const Rect card = bounds();
  const bool builtIn = type == kBuiltInPictures;
  topView_ = platform::make<platform::ImageView>(card);
  topView_->setImage(platform::Image::named(builtIn ? kTopImage : topImgStr_));
  addSubview(topView_);

  // It is added after the cover, so the prize picture sits on top, and the mask hides it
  // everywhere except along the track.
  bottomView_ = platform::make<platform::ImageView>(card);
  bottomView_->setImage(platform::Image::named(builtIn ? kBottomImage : bottomImgStr_));
  addSubview(bottomView_);

  middleLab_ = platform::make<platform::Label>(bottomView_->bounds());
  ToolForCoding::initWihtLabel(*middleLab_, Color::black(), 17, 1, platform::TextAlignment::Center);
  middleLab_->setText(mesageStr_);
  bottomView_->addSubview(middleLab_);

  // These are fixed positions in card coordinates, not scaled to the frame: the first two labels
  // share one row, and the third sits higher and narrower.
  lab_mesg1_ = smallLabel(Rect(25, 78, 65, 20), 12);
  lab_mesg2_ = smallLabel(Rect(110, 78, 65, 20), 12);
  lab_mesg3_ = smallLabel(Rect(53, 60, 55, 20), 10);
  for (const auto& label : {lab_mesg1_, lab_mesg2_, lab_mesg3_}) bottomView_->addSubview(label);
}

void ScratchView::settingSubLayers() {
  shapeLayer_ = std::make_shared<platform::ShapeLayer>();
  shapeLayer_->setFrame(bounds());
  shapeLayer_->setLineCap(platform::LineCap::Round);
  shapeLayer_->setLineJoin(platform::LineJoin::Round);
  shapeLayer_->setLineWidth(kTrackWidth);
  shapeLayer_->setStrokeColor(Color::whiteColor());
  shapeLayer_->setFillColor(Color::clear());
  bottomView_->layer().setMask(shapeLayer_);
  path_ = platform::BezierPath();
}

void ScratchView::touchesBegan(const std::vector<platform::Touch>& touches) {
  View::touchesBegan(touches);
  if (open_ || touches.empty()) return;
  // Each new touch starts a subpath with a move, so separate strokes stay unjoined, but the
  // bounding box still spans all of them.
  path_.moveTo(touches.front().locationIn(this));
  shapeLayer_->setPath(path_);
}

void ScratchView::touchesMoved(const std::vector<platform::Touch>& touches) {
  View::touchesMoved(touches);
  if (open_ || touches.empty()) return;
  path_.lineTo(touches.front().locationIn(this));
  shapeLayer_->setPath(path_);
}

void ScratchView::touchesEnded(const std::vector<platform::Touch>& touches) {
  View::touchesEnded(touches);
  // Ended and cancelled touches both try to open the card, so an interrupted wipe still counts.
  if (!open_) checkForOpen();
}

void ScratchView::touchesCancelled(const std::vector<platform::Touch>& touches) {
  View::touchesCancelled(touches);
  if (!open_) checkForOpen();
}

Rect ScratchView::boundingBox(const platform::BezierPath& path) {
  // The bounds start at plus and minus infinity so the first point sets all four; elements other
  // than move and line are skipped.
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  bool any = false;
  for (const auto& element : path.elements()) {
    if (element.kind != platform::BezierPath::Element::Kind::Move &&
        element.kind != platform::BezierPath::Element::Kind::Line)
      continue;
    any = true;
    minX = std::min(minX, element.point.x);
    minY = std::min(minY, element.point.y);
    maxX = std::max(maxX, element.point.x);
    maxY = std::max(maxY, element.point.y);
  }
  // A path with no points gives an empty rect, and a single point gives zero width and height;
  // checkForOpen rejects both.
  if (!any) return Rect();
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

std::vector<platform::Point> ScratchView::getPointsArray() const {
  const double w = bounds().width(), h = bounds().height();
  // On a 200×117 card the points are (100, 58.5), (66.67, 58.5) and (133.33, 58.5).
  return {{w / 2, h / 2}, {w / 3, h / 2}, {w - w / 3, h / 2}};
}

bool ScratchView::checkForOpen() {
  if (open_) return true;
  const Rect box = boundingBox(path_);
  // A perfectly horizontal stroke has zero height and never opens the card, however long it is.
  if (box.width() <= 0 || box.height() <= 0) return false;
  for (const auto& p : getPointsArray())
    if (p.x < box.minX() || p.x >= box.maxX() || p.y < box.minY() || p.y >= box.maxY())
      return false;
  // open_ is set before the completion runs, so any touch or call during it returns early.
  // Clearing the mask uncovers the whole prize picture.
  open_ = true;
  bottomView_->layer().setMask(nullptr);
  if (completion_) completion_(mesageStr_);
  return true;
}

void ScratchView::resetThisView() {
  open_ = false;
  // The same layer goes back as the mask with an empty path, which hides the prize until it is
  // wiped again; the labels keep their text.
  path_ = platform::BezierPath();
  shapeLayer_->setPath(path_);
  bottomView_->layer().setMask(shapeLayer_);
}

}  // namespace varsk
