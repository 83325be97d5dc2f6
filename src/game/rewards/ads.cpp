/*
 * Carries a request for an ad from a button to a network, and a watched video back to the menu or
 * level that gets the payout. A rewarded video opens one request stamped with the scene serial,
 * then goes to the primary network if a video is loaded, or else to a waiting routine on the
 * fallback component. Both networks report back to the same request, which is cleared before the
 * payout so that a second reward finds nothing to pay. The ad objects persist across scene loads,
 * so scene serials, not object lifetimes, decide whether a request or a wait is still valid.
 */
#include "game/rewards/ads.hpp"

#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/ads/ad_overlay.hpp"
#include "engine/core/log.hpp"
#include "engine/math/math.hpp"
#include "game/progress/keys.hpp"
#include "game/rewards/settings.hpp"

namespace {

// Calls `fn` with the component if it still exists.
template <class T, class F>
auto guarded(T* self, F fn) {
  // The handler keeps a checked reference instead of the raw pointer, because the network can hold
  // it longer than the component lives.
  return [ref = plat::Ref<T>(self), fn](const plat::AdEvent& e) {
    if (T* c = ref.get()) fn(*c, e);
  };
}

std::string amount_text(double amount) {
  // Whole amounts read as whole numbers ("1", not "1.000000").
  return plat::float_to_text(static_cast<float>(amount));
}

}  // namespace

// --- PrimaryAdsDemoScript ------------------------------------------------------------------------------

PrimaryAdsDemoScript::PrimaryAdsDemoScript() {
  op("ShowInterstitial", [this] { ShowInterstitial(); });
  op("ShowRewardBasedVideo", [this] { (void)ShowRewardBasedVideo(); });
  op("RequestInterstitial", [this] { RequestInterstitial(); });
  op("RequestRewardBasedVideo", [this] { RequestRewardBasedVideo(); });
}

plat::PrimaryAdNetwork* PrimaryAdsDemoScript::network() const { return engine().service<plat::PrimaryAdNetwork>(); }

void PrimaryAdsDemoScript::start() {
  // The object has to outlive scene loads, since the handlers registered below and the open
  // request live in this component.
  object().set_persistent(true);
  plat::PrimaryAdNetwork* net = network();
  if (!net) {
    plat::log_warn("ads: no primary ad network; videos go to the fallback network");
    // Leaving here keeps rewardBasedVideo null, which the later load and show paths test before
    // they use it.
    return;
  }
  net->set_pause_in_background(true);
  net->initialize(rewards::settings(engine()).app_id);
  rewardBasedVideo = &net->rewarded_video();
  using K = plat::AdEventKind;
  using S = PrimaryAdsDemoScript;
  // The handlers are attached before the first load is requested further down, so an event raised
  // by that load already has a receiver.
  rewardBasedVideo->on(K::loaded, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleRewardBasedVideoLoaded(); }));
  rewardBasedVideo->on(K::failed_to_load, guarded(this, [](S& s, const plat::AdEvent& e) {
                         s.HandleRewardBasedVideoFailedToLoad(e.message);
                       }));
  rewardBasedVideo->on(K::opening, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleRewardBasedVideoOpened(); }));
  rewardBasedVideo->on(K::started, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleRewardBasedVideoStarted(); }));
  rewardBasedVideo->on(K::rewarded, guarded(this, [](S& s, const plat::AdEvent& e) {
                         s.HandleRewardBasedVideoRewarded(e.amount, e.reward_type);
                       }));
  rewardBasedVideo->on(K::closed, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleRewardBasedVideoClosed(); }));
  rewardBasedVideo->on(K::left_application, guarded(this, [](S& s, const plat::AdEvent&) {
                         s.HandleRewardBasedVideoLeftApplication();
                       }));
  RequestInterstitial();
  RequestRewardBasedVideo();
  // A request belongs to the scene that made it.
  engine().on_scene_loaded([ref = plat::Ref<PrimaryAdsDemoScript>(this)](const std::string& scene) {
    // The engine keeps this callback independently of the component, so the reference may be empty
    // by the time a scene loads.
    PrimaryAdsDemoScript* s = ref.get();
    // Only a request from another scene is dropped; one whose serial equals the current serial
    // stays open.
    if (s && s->request_ && s->request_->scene != s->engine().scene_serial())
      s->drop_video_request("the scene changed to " + scene);
  });
}

// The interstitial is owned here and is torn down with the component. The rewarded video is a
// borrowed pointer to the network's shared object, so it is left alone.
void PrimaryAdsDemoScript::on_destroy() {
  if (interstitial) interstitial->destroy();
  interstitial.reset();
}

void PrimaryAdsDemoScript::RequestInterstitial() {
  plat::PrimaryAdNetwork* net = network();
  if (!net) return;
  // The old ad is told to destroy itself before the assignment below releases it. The new object
  // starts without handlers, so they are attached again on every request.
  if (interstitial) interstitial->destroy();
  interstitial = net->create_interstitial(rewards::settings(engine()).interstitial_unit);
  if (!interstitial) return;
  using K = plat::AdEventKind;
  using S = PrimaryAdsDemoScript;
  interstitial->on(K::loaded, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleInterstitialLoaded(); }));
  interstitial->on(K::failed_to_load, guarded(this, [](S& s, const plat::AdEvent& e) {
                     s.HandleInterstitialFailedToLoad(e.message);
                   }));
  interstitial->on(K::opening, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleInterstitialOpened(); }));
  interstitial->on(K::closed, guarded(this, [](S& s, const plat::AdEvent&) { s.HandleInterstitialClosed(); }));
  interstitial->on(K::left_application, guarded(this, [](S& s, const plat::AdEvent&) {
                     s.HandleInterstitialLeftApplication();
                   }));
  interstitial->load(CreateAdRequest());
}

void PrimaryAdsDemoScript::RequestRewardBasedVideo() {
  // Without a primary network the pointer is null and the request does nothing, so callers need no
  // check of their own.
  if (rewardBasedVideo) rewardBasedVideo->load(CreateAdRequest(), rewards::settings(engine()).rewarded_unit);
}

namespace {

// Looks the object up by tag on each call and gives null when the object or the component is
// missing, so callers must test the result.
template <class T>
T* fallback_display(plat::Engine& e) {
  plat::Object* o = e.find_with_tag("spotads");
  return o ? o->get<T>() : nullptr;
}

}  // namespace

void PrimaryAdsDemoScript::ShowInterstitial() {
  if (interstitial && interstitial->is_loaded()) {
    interstitial->show();
    RequestInterstitial();
    return;
  }
  // With nothing loaded, the fallback component starts its own wait, and its video may appear some
  // frames later, provided the scene has not changed.
  if (auto* spot = fallback_display<spotadsdisplay2>(engine())) spot->freecoins();
  RequestInterstitial();
  plat::log_info("Interstitial is not ready yet");
}

bool PrimaryAdsDemoScript::ShowRewardBasedVideo() {
  const uint64_t scene = engine().scene_serial();
  // Staleness is tested before the refusal below, otherwise a request left over from another scene
  // would block this one. For example, a request stamped 4 is dropped when the serial is 5, and
  // the new one is stamped 5.
  if (request_ && request_->scene != scene) drop_video_request("its scene was left");
  if (request_ && !request_->closed) {
    plat::log_info("ads: a rewarded video is already on its way; this request is ignored");
    return false;
  }
  // A new request replaces one whose video closed unpaid; a fallback wait of that one is over.
  if (request_) drop_video_request("a new video was asked for");
  // The request is stored before either network is asked to show, so a reward or close event has a
  // request to act on however early it arrives.
  request_ = VideoRequest{scene};
  if (rewardBasedVideo && rewardBasedVideo->is_loaded()) {
    rewardBasedVideo->show();
    return true;
  }
  // Asks the primary network to load again for a later request; this one is handed to the fallback
  // wait below.
  RequestRewardBasedVideo();
  if (auto* spot = fallback_display<spotadsdisplay1>(engine())) spot->freecoins();
  plat::log_info("Reward based video ad is not ready yet");
  // True means the request was accepted, not that a video is on screen.
  return true;
}

void PrimaryAdsDemoScript::pay_video_request(const char* source) {
  if (!request_) {
    plat::log_warn(std::string("ads: a reward from the ") + source + " arrived with no video asked for; nothing paid");
    return;
  }
  // The serial is compared again at payout, so a request from an earlier scene cannot pay even if
  // it is still stored.
  if (request_->scene != engine().scene_serial()) {
    drop_video_request("a reward arrived after its scene was left");
    return;
  }
  // Clearing comes before the payout: a duplicate reward then finds no request, and a new video
  // asked for during the payout is not wiped out afterwards. The fallback waits are cancelled
  // before the payout for the same reason.
  request_.reset();
  // Whatever else was still waiting for this request is over: a reward pays once.
  if (auto* spot = fallback_display<spotadsdisplay1>(engine())) spot->cancel_waits();
  rewards::reward_dispatch(engine());
}

void PrimaryAdsDemoScript::video_closed_unpaid() {
  // The request is only marked, not removed. A reward that arrives after the close can still pay
  // it, while a new call to ShowRewardBasedVideo is no longer refused.
  if (request_) request_->closed = true;
}

void PrimaryAdsDemoScript::drop_video_request(const std::string& why) {
  if (request_) plat::log_info("ads: the rewarded video request is dropped: " + why);
  // Clearing and cancelling run even with no request open, so a call at any time leaves no
  // fallback wait running; only the log line depends on a request.
  request_.reset();
  if (auto* spot = fallback_display<spotadsdisplay1>(engine())) spot->cancel_waits();
}

void PrimaryAdsDemoScript::HandleInterstitialLoaded() { plat::log_info("HandleInterstitialLoaded event received"); }
void PrimaryAdsDemoScript::HandleInterstitialFailedToLoad(const std::string& message) {
  plat::log_info("HandleInterstitialFailedToLoad event received with message: " + message);
}
void PrimaryAdsDemoScript::HandleInterstitialOpened() { plat::log_info("HandleInterstitialOpened event received"); }
void PrimaryAdsDemoScript::HandleInterstitialClosed() { plat::log_info("HandleInterstitialClosed event received"); }
void PrimaryAdsDemoScript::HandleInterstitialLeftApplication() {
  plat::log_info("HandleInterstitialLeftApplication event received");
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoLoaded() {
  plat::log_info("HandleRewardBasedVideoLoaded event received");
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  plat::log_info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoOpened() {
  plat::log_info("HandleRewardBasedVideoOpened event received");
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoStarted() {
  plat::log_info("HandleRewardBasedVideoStarted event received");
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
  plat::log_info("HandleRewardBasedVideoRewarded event received for " + amount_text(amount) + " " + type);
  RequestRewardBasedVideo();
  pay_video_request("primary network");
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoClosed() {
  plat::log_info("HandleRewardBasedVideoClosed event received");
  // Loads the next video once this one is over. If the reward came first, the request is already
  // gone and the call below has nothing to mark.
  RequestRewardBasedVideo();
  video_closed_unpaid();
}
void PrimaryAdsDemoScript::HandleRewardBasedVideoLeftApplication() {
  plat::log_info("HandleRewardBasedVideoLeftApplication event received");
}

// --- the fallback network ----------------------------------------------------------------------------

spotadsdisplay::spotadsdisplay() {
  op("freecoins", [this] { freecoins(); });
  op("Loadads", [this] { Loadads(); });
}

plat::FallbackAdNetwork* spotadsdisplay::network() const { return engine().service<plat::FallbackAdNetwork>(); }

void spotadsdisplay::initialise_network() const {
  if (plat::FallbackAdNetwork* net = network()) net->initialize(rewards::settings(engine()).game_id, true);
}

void spotadsdisplay::start() {
  object().set_persistent(true);
  initialise_network();
}

void spotadsdisplay::freecoins() {
  plat::FallbackAdNetwork* net = network();
  // Start may have run without a usable network, so initialisation is tried again when a show is
  // requested.
  if (net && !net->is_initialized()) initialise_network();
  // Arming comes before the wait starts, because HandleAdResult ignores results that arrive while
  // this is false.
  addisp = true;
  ShowAdWhenReady();
}

// Leaves addisp as it is, so this call does not arm a reward by itself.
void spotadsdisplay::Loadads() { ShowAdWhenReady(); }

void spotadsdisplay::ShowAdWhenReady() {
  plat::Ref<spotadsdisplay> self(this);
  // The show belongs to the scene that asked for it: this object outlives scenes, and a finish
  // line's interstitial that became ready only after the player had left the results would
  // otherwise cover the next screen.
  const uint64_t scene = engine().scene_serial();
  // Also true when the component no longer exists, so a false result guarantees that self can be
  // dereferenced.
  auto left = [self, scene] {
    spotadsdisplay* s = self.get();
    return !s || s->engine().scene_serial() != scene;
  };
  start_routine(plat::Routine()
                    .wait_until([self, left] {
                      // Ends the wait as soon as the scene changes, instead of polling until some
                      // later ad becomes ready. It also protects the dereference on the next line.
                      if (left()) return true;
                      plat::FallbackAdNetwork* net = self.get()->network();
                      return net && net->is_ready();
                    })
                    .then([self, left] {
                      spotadsdisplay* s = self.get();
                      if (!s) return;
                      // The wait ends either because an ad is ready or because the scene was left,
                      // so the reason has to be tested again before showing.
                      if (left()) {
                        plat::log_info(std::string("ads: the ") + s->placement() +
                                       " show asked for in a scene since left is not shown");
                        return;
                      }
                      plat::FallbackAdNetwork* net = s->network();
                      if (!net) return;
                      // The result arrives after the video, when the component may be gone, so the
                      // callback goes through the checked reference.
                      net->show(s->placement(), [self](plat::ShowResult r) {
                        if (spotadsdisplay* c = self.get()) c->HandleAdResult(r);
                      });
                    }));
}

void spotadsdisplay::HandleAdResult(plat::ShowResult result) {
  if (!addisp) return;
  if (result != plat::ShowResult::Finished) {
    unpaid();
    return;
  }
  // Disarmed before paying, so a second Finished result stops at the check above unless a new show
  // has been armed.
  addisp = false;
  paid();
}

void spotadsdisplay::cancel_waits() {
  // Stopping the routines ends waits that have not shown yet. A video already handed to the
  // network can still report back, and clearing addisp makes that result ignored.
  stop_all_routines();
  addisp = false;
}

namespace {

PrimaryAdsDemoScript* primary_script(plat::Engine& e) {
  plat::Object* ads = e.find_path("ads");
  if (!ads) ads = e.find("ads");
  return ads ? ads->get<PrimaryAdsDemoScript>() : nullptr;
}

}  // namespace

// With a primary script present, the reward passes through its request check, so it pays only for
// an open request of the current scene. With no script there is no request to consult, and the
// payout is dispatched directly.
void spotadsdisplay1::paid() {
  if (PrimaryAdsDemoScript* script = primary_script(engine()))
    script->pay_video_request("fallback network");
  else
    rewards::reward_dispatch(engine());
}

void spotadsdisplay1::unpaid() {
  if (PrimaryAdsDemoScript* script = primary_script(engine())) script->video_closed_unpaid();
}

// --- routing -----------------------------------------------------------------------------------------

namespace rewards {

void reward_dispatch(plat::Engine& e) {
  // The preference is read at payout time, so the mode at that moment decides who is paid. Either
  // branch logs a warning and pays nothing when its receiver is missing.
  if (menu::pref_int(e, progress::GamePlay) == 0) {
    if (ControllerMenu* cm = ControllerMenu::cm.get())
      cm->watchedvideo();
    else
      plat::log_warn("ads: a video paid out in the menu with no menu controller running");
    return;
  }
  plat::Object* car = e.find_with_tag("CAR");
  if (!car) {
    plat::log_warn("ads: a video paid out in a level with no car in play");
    return;
  }
  // The car's results component takes the payout (Level_Manager).
  for (const auto& c : car->components())
    if (c->has_op("watchedvideo")) {
      // Returning after the first component that offers the operation keeps one video from paying
      // twice on the same car.
      c->call("watchedvideo");
      return;
    }
  plat::log_warn("ads: the car in play has no results component to pay");
}

bool show_reward_based_video(plat::Engine& e) {
  if (PrimaryAdsDemoScript* script = primary_script(e)) return script->ShowRewardBasedVideo();
  plat::log_warn("ads: no object named \"ads\"; no video shown");
  return false;
}

void drop_video_request(plat::Engine& e, const std::string& why) {
  // Without the script there is no stored request, so there is nothing to drop.
  if (PrimaryAdsDemoScript* script = primary_script(e)) script->drop_video_request(why);
}

void show_interstitial(plat::Engine& e) {
  plat::Object* ads = e.find("ads");
  if (auto* script = ads ? ads->get<PrimaryAdsDemoScript>() : nullptr) script->ShowInterstitial();
}

void ensure_ad_objects(plat::Engine& e) {
  // The local networks are installed when either service is missing, not only when both are.
  if (!e.service<plat::PrimaryAdNetwork>() || !e.service<plat::FallbackAdNetwork>())
    plat::install_local_ads(e, settings(e).local);
  // Each object is looked up before it is created, so repeated calls from scene builders add no
  // second copy.
  if (!e.find_path("ads")) {
    plat::Object& ads = e.create("ads");
    ads.set_persistent(true);
    ads.add<PrimaryAdsDemoScript>();
  }
  if (!e.find_path("spotads")) {
    plat::Object& spot = e.create("spotads");
    // The tag matters as much as the name: fallback_display searches by tag, while the check above
    // searches by path.
    spot.tag = "spotads";
    spot.set_persistent(true);
    spot.add<spotadsdisplay1>();
    spot.add<spotadsdisplay2>();
  }
}

}  // namespace rewards
