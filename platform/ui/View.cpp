#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

Color systemTintColor() { return Color::rgb(0, 122, 255); }

namespace {

struct AnimationLog {
  std::deque<AnimationRecord> records;
  std::size_t running = 0;
};
AnimationLog& animationLog() {
  static AnimationLog log;
  return log;
}

double attributeOf(const Rect& r, LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
      return r.minX();
    case LayoutAttribute::Right:
      return r.maxX();
    case LayoutAttribute::Top:
      return r.minY();
    case LayoutAttribute::Bottom:
      return r.maxY();
    case LayoutAttribute::Width:
      return r.width();
    case LayoutAttribute::Height:
      return r.height();
    case LayoutAttribute::CenterX:
      return r.midX();
    case LayoutAttribute::CenterY:
      return r.midY();
  }
  return 0;
}

// Solves one axis from what the constraints gave: start, end, length, centre.
void solveAxis(std::optional<double> start, std::optional<double> end, std::optional<double> len,
               std::optional<double> mid, double intrinsic, double& origin, double& size) {
  // An axis no constraint speaks of keeps its frame.
  if (!start && !end && !len && !mid) return;
  if (!len) {
    if (start && end)
      len = *end - *start;
    else if (start && mid)
      len = 2 * (*mid - *start);
    else if (end && mid)
      len = 2 * (*end - *mid);
    else if (intrinsic >= 0)
      len = intrinsic;
    else
      len = size;
  }
  size = std::max(0.0, *len);
  if (start)
    origin = *start;
  else if (end)
    origin = *end - size;
  else if (mid)
    origin = *mid - size / 2;
}

Rect boundingBox(const AffineTransform& t, const Rect& r) {
  Point pts[4] = {t.apply(r.origin), t.apply({r.maxX(), r.minY()}), t.apply({r.maxX(), r.maxY()}),
                  t.apply({r.minX(), r.maxY()})};
  double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
  layer_->view_ = this;
  bounds_ = Rect({0, 0}, frame.size);
  center_ = frame.center();
}

View::~View() {
  layer_->view_ = nullptr;
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& g : gestureRecognizers_) g->view_ = nullptr;
}

Rect View::frame() const {
  Rect local({center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2}, bounds_.size);
  const auto& t = layer_->transform();
  if (t.isIdentity()) return local;
  auto a = t.affine();
  auto about = AffineTransform::translation(-center_.x, -center_.y)
                   .concat(a)
                   .concat(AffineTransform::translation(center_.x, center_.y));
  return boundingBox(about, local);
}

void View::setFrame(const Rect& frame) {
  Rect old = bounds_;
  Point oldCenter = center_;
  bounds_.size = frame.size;
  center_ = frame.center();
  if (old.size != bounds_.size) {
    setNeedsLayout();
    boundsDidChange(old);
  }
  if (old.size != bounds_.size || oldCenter != center_) superviewLayoutMayChange();
}

void View::superviewLayoutMayChange() {
  if (superview_ && !superview_->inLayout_ && superview_->hasConstrainedSubviews())
    superview_->setNeedsLayout();
}

bool View::hasConstrainedSubviews() const {
  return std::any_of(subviews_.begin(), subviews_.end(),
                     [](const auto& s) { return !s->constraints_.empty(); });
}

void View::invalidateIntrinsicContentSize() { superviewLayoutMayChange(); }

void View::setFrameFromLayout(const Rect& frame) {
  Rect old = bounds_;
  bounds_.size = frame.size;
  center_ = frame.center();
  if (old.size != bounds_.size) {
    setNeedsLayout();
    boundsDidChange(old);
  }
}

void View::setBounds(const Rect& bounds) {
  Rect old = bounds_;
  bounds_ = bounds;
  if (old != bounds_) {
    setNeedsLayout();
    boundsDidChange(old);
  }
}

void View::setCenter(Point center) {
  if (center_ == center) return;
  center_ = center;
  superviewLayoutMayChange();
}

void View::boundsDidChange(const Rect&) {}

void View::setHidden(bool hidden) { layer_->setHidden(hidden); }

Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->tintColor_) return *v->tintColor_;
  return systemTintColor();
}

void View::addSubview(std::shared_ptr<View> view) { attach(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
  attach(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  std::size_t index = it == subviews_.end() ? subviews_.size() : it - subviews_.begin();
  if (view && view->superview_ == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    if (self - subviews_.begin() < static_cast<std::ptrdiff_t>(index)) --index;
  }
  attach(std::move(view), index);
}

void View::attach(std::shared_ptr<View> view, std::size_t index) {
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  if (view->superview_ == this) {
    // Moving within the same superview only reorders.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    return;
  }
  Window* oldWindow = view->window();
  Window* newWindow = window();
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
  if (view->superview_) {
    auto* old = view->superview_;
    old->willRemoveSubview(view.get());
    std::erase(old->subviews_, view);
    old->setNeedsLayout();
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = this;
  view->didMoveToSuperview();
  if (oldWindow != newWindow) view->notifyDidMoveToWindow();
  didAddSubview(view.get());
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::removeFromSuperview() {
  if (!superview_) return;
  auto keep = shared_from_this();
  View* old = superview_;
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) notifyWillMoveToWindow(nullptr);
  old->willRemoveSubview(this);
  std::erase_if(old->subviews_, [this](const auto& s) { return s.get() == this; });
  superview_ = nullptr;
  didMoveToSuperview();
  if (oldWindow) notifyDidMoveToWindow();
  old->setNeedsLayout();
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(std::move(keep));
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), std::move(keep));
}

bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

Window* View::window() const {
  const View* top = this;
  while (top->superview_) top = top->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(top));
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return shared_from_this();
  for (auto& s : subviews_)
    if (auto found = s->viewWithTag(tag)) return found;
  return nullptr;
}

void View::willMoveToSuperview(View*) {}
void View::didMoveToSuperview() {}
void View::willMoveToWindow(Window*) {}
void View::didMoveToWindow() {}
void View::didAddSubview(View*) {}
void View::willRemoveSubview(View*) {}

void View::notifyWillMoveToWindow(Window* newWindow) {
  willMoveToWindow(newWindow);
  auto subs = subviews_;
  for (auto& s : subs) s->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
  didMoveToWindow();
  if (viewController_) viewController_->viewDidMoveToWindow(window());
  auto subs = subviews_;
  for (auto& s : subs) s->notifyDidMoveToWindow();
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  markAncestorsDirty();
  Window::scheduleLayoutPass();
}

void View::markAncestorsDirty() {
  for (View* v = superview_; v && !v->childNeedsLayout_; v = v->superview_)
    v->childNeedsLayout_ = true;
}

void View::layoutIfNeeded() {
  if (!needsLayout_ && !childNeedsLayout_) return;
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    needsLayout_ = false;
    inLayout_ = true;
    if (viewController_) viewController_->viewWillLayoutSubviews();
    resolveSubviewConstraints();
    layoutSubviews();
    if (viewController_) viewController_->viewDidLayoutSubviews();
    inLayout_ = false;
  }
  childNeedsLayout_ = false;
  auto subs = subviews_;
  for (auto& s : subs)
    if (s->superview_ == this) s->layoutIfNeeded();
}

void View::layoutSubviews() {}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
  Size s = sizeThatFits(bounds_.size);
  Rect f = frame();
  setFrame(Rect(f.origin, s));
}

void View::makeConstraints(const std::function<void(ConstraintMaker&)>& build) {
  ConstraintMaker maker;
  build(maker);
  auto made = maker.constraints();
  constraints_.insert(constraints_.end(), made.begin(), made.end());
  if (superview_) superview_->setNeedsLayout();
  setNeedsLayout();
}

void View::resolveSubviewConstraints() {
  std::set<const View*> done, visiting;
  const Rect own({0, 0}, bounds_.size);
  std::function<void(View&)> resolve = [&](View& v) {
    if (done.count(&v) || visiting.count(&v)) return;
    visiting.insert(&v);
    std::optional<double> left, right, width, cx, top, bottom, height, cy;
    for (const auto& c : v.constraints_) {
      double base = 0;
      if (c.toSuperview) {
        base = attributeOf(own, c.targetAttribute);
      } else if (auto t = c.target.lock()) {
        if (t.get() != this && t->superview_ == this && !t->constraints_.empty()) resolve(*t);
        Rect r;
        if (t.get() == this)
          r = own;
        else if (t->superview_ == this)
          r = t->frame();
        else if (t->window() == window() || t->isDescendantOf(this))
          r = t->convertRect(t->bounds(), this);
        else
          continue;
        base = attributeOf(r, c.targetAttribute);
      } else if (c.attribute != LayoutAttribute::Width && c.attribute != LayoutAttribute::Height) {
        continue;
      }
      double value = base * c.multiplier + c.constant;
      switch (c.attribute) {
        case LayoutAttribute::Left:
          left = value;
          break;
        case LayoutAttribute::Right:
          right = value;
          break;
        case LayoutAttribute::Width:
          width = value;
          break;
        case LayoutAttribute::CenterX:
          cx = value;
          break;
        case LayoutAttribute::Top:
          top = value;
          break;
        case LayoutAttribute::Bottom:
          bottom = value;
          break;
        case LayoutAttribute::Height:
          height = value;
          break;
        case LayoutAttribute::CenterY:
          cy = value;
          break;
      }
    }
    Rect f({v.center_.x - v.bounds_.width() / 2, v.center_.y - v.bounds_.height() / 2},
           v.bounds_.size);
    Size intrinsic = v.intrinsicContentSize();
    double x = f.x(), w = f.width(), y = f.y(), h = f.height();
    solveAxis(left, right, width, cx, intrinsic.width, x, w);
    solveAxis(top, bottom, height, cy, intrinsic.height, y, h);
    v.setFrameFromLayout({x, y, w, h});
    visiting.erase(&v);
    done.insert(&v);
  };
  auto subs = subviews_;
  for (auto& s : subs)
    if (!s->constraints_.empty()) resolve(*s);
}

std::shared_ptr<View> View::hitTest(Point point) {
  if (isHidden() || alpha() < 0.01 || !userInteractionEnabled_) return nullptr;
  if (!pointInside(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;
    if (auto hit = sub->hitTest(sub->convertPointFromSuperview(point))) return hit;
  }
  return shared_from_this();
}

bool View::pointInside(Point point) const { return bounds_.contains(point); }

Point View::convertPointToSuperview(Point p) const {
  Point local{p.x - bounds_.x() - bounds_.width() / 2, p.y - bounds_.y() - bounds_.height() / 2};
  Point t = layer_->transform().affine().apply(local);
  return {t.x + center_.x, t.y + center_.y};
}

Point View::convertPointFromSuperview(Point p) const {
  Point rel{p.x - center_.x, p.y - center_.y};
  Point local = layer_->transform().affine().inverted().apply(rel);
  return {local.x + bounds_.x() + bounds_.width() / 2,
          local.y + bounds_.y() + bounds_.height() / 2};
}

Point View::convertPointToWindow(Point p) const {
  const View* v = this;
  while (v->superview_) {
    p = v->convertPointToSuperview(p);
    v = v->superview_;
  }
  return p;
}

Point View::convertPointFromWindow(Point p) const {
  std::vector<const View*> chain;
  for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->convertPointFromSuperview(p);
  return p;
}

Point View::convertPoint(Point point, const View* to) const {
  Point w = convertPointToWindow(point);
  return to ? to->convertPointFromWindow(w) : w;
}

Rect View::convertRect(const Rect& r, const View* to) const {
  Point pts[4] = {convertPoint(r.origin, to), convertPoint({r.maxX(), r.minY()}, to),
                  convertPoint({r.maxX(), r.maxY()}, to), convertPoint({r.minX(), r.maxY()}, to)};
  double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertRectToWindow(const Rect& rect) const { return convertRect(rect, nullptr); }

bool View::isVisibleOnScreen() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return window() != nullptr;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  if (recognizer->view_ && recognizer->view_ != this)
    recognizer->view_->removeGestureRecognizer(recognizer.get());
  recognizer->view_ = this;
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) ==
      gestureRecognizers_.end())
    gestureRecognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  std::erase_if(gestureRecognizers_, [&](const auto& g) {
    if (g.get() != recognizer) return false;
    g->view_ = nullptr;
    return true;
  });
}

bool View::endEditing(bool force) {
  Window* w = window();
  if (!w) return true;
  auto* first = w->firstResponderView();
  if (!first || !first->isDescendantOf(this)) return true;
  if (force) {
    w->forceResign(first);
    return true;
  }
  return first->resignFirstResponder();
}

Responder* View::nextResponder() const {
  if (viewController_) return viewController_;
  return superview_;
}

void View::draw(BitmapContext&) const {}

namespace {

void drawLayerTree(const Layer& layer, BitmapContext& ctx, double) {
  for (const auto& sub : layer.sublayers()) {
    if (sub->isHidden() || sub->opacity() <= 0) continue;
    Rect f = sub->frame();
    ctx.save();
    ctx.translate(f.midX(), f.midY());
    auto t = sub->transform().affine();
    ctx.concat(t.a, t.b, t.c, t.d, t.tx, t.ty);
    ctx.translate(-f.width() / 2, -f.height() / 2);
    const bool group = sub->opacity() < 1;
    if (group) {
      ctx.setAlpha(sub->opacity());
      ctx.beginTransparencyLayer();
    }
    Rect b({0, 0}, f.size);
    if (sub->masksToBounds()) {
      if (sub->cornerRadius() > 0)
        ctx.clipToRoundedRect(b, sub->cornerRadius());
      else
        ctx.clipToRect(b);
    }
    if (!sub->backgroundColor().isClear()) {
      if (sub->cornerRadius() > 0)
        ctx.fillRoundedRect(b, sub->cornerRadius(), sub->backgroundColor());
      else
        ctx.fillRect(b, sub->backgroundColor());
    }
    if (sub->contents()) ctx.drawImage(*sub->contents(), b);
    sub->drawContent(ctx);
    drawLayerTree(*sub, ctx, 1.0);
    if (group) ctx.endTransparencyLayer();
    ctx.restore();
  }
}

void renderView(const View& v, BitmapContext& ctx) {
  if (v.isHidden() || v.alpha() < 0.01) return;
  const Layer& layer = v.layer();
  const Rect b = v.bounds();
  ctx.save();
  if (const auto& mask = layer.mask()) {
    BitmapContext maskContext(b.size, ctx.scale());
    maskContext.translate(-b.x(), -b.y());
    mask->drawContent(maskContext);
    drawLayerTree(*mask, maskContext, 1.0);
    ctx.clipToMask(*maskContext.makeImage(), b);
  }
  // A view's opacity acts on it and its subviews as one picture.
  const bool group = v.alpha() < 1;
  if (group) {
    ctx.setAlpha(v.alpha());
    ctx.beginTransparencyLayer();
  }
  const double radius = layer.cornerRadius();
  if (!v.backgroundColor().isClear()) {
    if (radius > 0)
      ctx.fillRoundedRect(b, radius, v.backgroundColor());
    else
      ctx.fillRect(b, v.backgroundColor());
  }
  ctx.save();
  if (v.clipsToBounds()) {
    if (radius > 0)
      ctx.clipToRoundedRect(b, radius);
    else
      ctx.clipToRect(b);
  }
  if (layer.contents()) ctx.drawImage(*layer.contents(), b);
  v.draw(ctx);
  drawLayerTree(layer, ctx, 1.0);
  for (const auto& sub : v.subviews()) {
    ctx.save();
    Point c = sub->center();
    Rect sb = sub->bounds();
    ctx.translate(c.x, c.y);
    auto t = sub->transform();
    ctx.concat(t.a, t.b, t.c, t.d, t.tx, t.ty);
    ctx.translate(-sb.x() - sb.width() / 2, -sb.y() - sb.height() / 2);
    renderView(*sub, ctx);
    ctx.restore();
  }
  ctx.restore();
  if (layer.borderWidth() > 0) {
    double w = layer.borderWidth();
    Rect inner = b.inset({w / 2, w / 2, w / 2, w / 2});
    if (radius > 0)
      ctx.strokeRoundedRect(inner, std::max(0.0, radius - w / 2), layer.borderColor(), w);
    else
      ctx.strokeRect(inner, layer.borderColor(), w);
  }
  if (group) ctx.endTransparencyLayer();
  ctx.restore();
}

}  // namespace

void View::renderInContext(BitmapContext& context) const {
  context.save();
  context.translate(-bounds_.x(), -bounds_.y());
  renderView(*this, context);
  context.restore();
}

ImagePtr View::snapshot(double scale) const {
  BitmapContext ctx(bounds_.size, scale > 0 ? scale : Device::screenScale());
  renderInContext(ctx);
  return ctx.makeImage();
}

void View::animate(double duration, std::function<void()> animations,
                   std::function<void(bool)> completion) {
  animate(duration, 0, kAnimationNone, std::move(animations), std::move(completion));
}

namespace {
void recordBlock(double duration, double delay, unsigned options, bool transition,
                 std::function<void(bool)> completion) {
  auto& log = animationLog();
  AnimationRecord rec;
  rec.startedAt = RunLoop::main().now();
  rec.delay = std::max(0.0, delay);
  rec.duration = std::max(0.0, duration);
  rec.options = options;
  rec.isTransition = transition;
  log.records.push_back(rec);
  while (log.records.size() > 100) log.records.pop_front();
  ++log.running;
  const double started = rec.startedAt;
  dispatchAfter(rec.delay + rec.duration, [completion = std::move(completion), started, options] {
    auto& l = animationLog();
    if (l.running > 0) --l.running;
    for (auto& r : l.records)
      if (!r.finished && r.startedAt == started && r.options == options) {
        r.finished = true;
        break;
      }
    if (completion) completion(true);
  });
}
}  // namespace

void View::animate(double duration, double delay, unsigned options,
                   std::function<void()> animations, std::function<void(bool)> completion) {
  if (animations) animations();
  recordBlock(duration, delay, options, false, std::move(completion));
}

void View::transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                      std::function<void()> animations, std::function<void(bool)> completion) {
  if (view)
    view->layer().addAnimation(Animation::transition("viewTransition", "", duration), "transition");
  if (animations) animations();
  recordBlock(duration, 0, options, true, std::move(completion));
}

std::vector<AnimationRecord> View::animationRecords() {
  auto& log = animationLog();
  return {log.records.begin(), log.records.end()};
}

std::size_t View::runningAnimationCount() { return animationLog().running; }

void View::clearAnimationRecords() {
  animationLog().records.clear();
  animationLog().running = 0;
}

}  // namespace platform
