#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

namespace varsk {

// The scratch card of the welfare pages: a cover picture that the player wipes away with a
// finger; the wiped track uncovers the prize layer (a picture, a message and three small
// labels the owning page fills). Once the track's bounding box holds the centre and the points
// at one and two thirds of the width on the middle line, the card opens for good and calls its
// completion with the message. Knows nothing of servers or gifts.
class ScratchView : public platform::View {
 public:
  using Completion = std::function<void(const std::string& mesageStr)>;

  static constexpr const char* kTopImage = "welfare_top.png";
  static constexpr const char* kBottomImage = "welfare_bottom.png";
  static constexpr double kTrackWidth = 30;

  // A card with the built-in pictures.
  static std::shared_ptr<ScratchView> initWithFrame(const platform::Rect& frame,
                                                    const std::string& mesageStr);
  // A card with the given cover and prize pictures.
  static std::shared_ptr<ScratchView> initWithFrame(const platform::Rect& frame,
                                                    const std::string& mesageStr,
                                                    const std::string& topImg,
                                                    const std::string& bottomImg);

  explicit ScratchView(const platform::Rect& frame);

  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  const std::string& mesageStr() const { return mesageStr_; }
  const std::string& topImgStr() const { return topImgStr_; }
  const std::string& bottomImgStr() const { return bottomImgStr_; }
  const std::shared_ptr<platform::ImageView>& topView() const { return topView_; }
  const std::shared_ptr<platform::ImageView>& bottomView() const { return bottomView_; }
  const std::shared_ptr<platform::Label>& middleLab() const { return middleLab_; }
  const std::shared_ptr<platform::Label>& lab_mesg1() const { return lab_mesg1_; }
  const std::shared_ptr<platform::Label>& lab_mesg2() const { return lab_mesg2_; }
  const std::shared_ptr<platform::Label>& lab_mesg3() const { return lab_mesg3_; }
  const std::shared_ptr<platform::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
  const platform::BezierPath& path() const { return path_; }
  bool isOpen() const { return open_; }

  // 1: the built-in pictures; 2: the stored names.
  void viewAddSubViewsWithType(int type);
  void settingSubLayers();
  // Opens the card when the track reaches far enough; answers whether it is open.
  bool checkForOpen();
  // The centre and the points at one and two thirds of the width, on the middle line.
  std::vector<platform::Point> getPointsArray() const;
  // Closed again, with an empty track.
  void resetThisView();

  void touchesBegan(const std::vector<platform::Touch>& touches) override;
  void touchesMoved(const std::vector<platform::Touch>& touches) override;
  void touchesEnded(const std::vector<platform::Touch>& touches) override;
  void touchesCancelled(const std::vector<platform::Touch>& touches) override;

  // The smallest rectangle holding every point of the path (the line width left out).
  static platform::Rect boundingBox(const platform::BezierPath& path);

 private:
  void setUp(const std::string& mesageStr, int type);

  Completion completion_;
  std::string mesageStr_, topImgStr_, bottomImgStr_;
  std::shared_ptr<platform::ImageView> topView_, bottomView_;
  std::shared_ptr<platform::Label> middleLab_, lab_mesg1_, lab_mesg2_, lab_mesg3_;
  std::shared_ptr<platform::ShapeLayer> shapeLayer_;
  platform::BezierPath path_;
  bool open_ = false;
};

}  // namespace varsk
