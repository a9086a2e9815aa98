#pragma once
// The overlays, registered by object name from the manager's direct children when it wakes
// (process-wide). Show draws one with a camera and runs its enter hooks (again when it is shown
// already); Hide hides a shown one and then runs its leave hooks.
#include <map>
#include <string>

#include "Zozid/APOverlayHandler.h"
#include "engine/Component.h"

namespace engine {
class Camera;
}

namespace Zozid {

class APOverlayManager : public engine::Component {
public:
    // False (and an error line) for a name that is not registered.
    static bool Show(const std::string& name, engine::Camera* camera);
    static bool Hide(const std::string& name);
    static APOverlayHandler* Find(const std::string& name);

    void OnCreate() override;

private:
    static inline std::map<std::string, engine::Handle<APOverlayHandler>> _overlays;
};

}  // namespace Zozid
