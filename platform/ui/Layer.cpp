#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace platform {

Layer::Layer() = default;

Layer::~Layer() {
  for (auto& [key, entry] : animations_)
    if (entry.second.timer) entry.second.timer->invalidate();
  for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

Rect Layer::frame() const { return view_ ? view_->frame() : frame_; }

void Layer::setFrame(const Rect& frame) {
  if (view_) {
    view_->setFrame(frame);
  } else {
    frame_ = frame;
  }
}

Rect Layer::bounds() const { return view_ ? view_->bounds() : Rect({0, 0}, frame_.size); }

void Layer::setTransform(const Transform3D& transform) {
  transform_ = transform;
  if (view_) view_->transformDidChange();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = this;
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto keep = shared_from_this();
  auto& list = superlayer_->sublayers_;
  std::erase_if(list, [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
  superlayer_ = nullptr;
}

void Layer::addAnimation(Animation animation, std::string key) {
  if (key.empty()) key = "animation-" + std::to_string(nextAnimationId_);
  removeAnimation(key);
  animation.addedAt = RunLoop::main().now();
  const std::uint64_t id = nextAnimationId_++;
  Running running{std::move(animation), nullptr};
  const double total = running.animation.totalTime();
  if (!std::isinf(total)) {
    std::weak_ptr<Layer> weak = weak_from_this();
    running.timer = Timer::scheduled(total, false, [weak, key, id](Timer&) {
      if (auto self = weak.lock()) self->finish(key, id);
    });
  }
  animations_[key] = {id, std::move(running)};
}

void Layer::finish(const std::string& key, std::uint64_t id) {
  auto it = animations_.find(key);
  if (it == animations_.end() || it->second.first != id) return;
  auto onStop = it->second.second.animation.onStop;
  it->second.second.timer.reset();
  it->second.second.done = true;
  if (it->second.second.animation.removedOnCompletion) animations_.erase(it);
  if (onStop) onStop(true);
}

const Animation* Layer::animation(const std::string& key) const {
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : &it->second.second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : animations_) keys.push_back(key);
  return keys;
}

void Layer::removeAnimation(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  auto running = std::move(it->second.second);
  animations_.erase(it);
  if (running.timer) running.timer->invalidate();
  // Taken away before its end: it reports that it did not finish.
  if (!running.done && running.animation.onStop) running.animation.onStop(false);
}

void Layer::drawContent(BitmapContext&) const {}

}  // namespace platform
