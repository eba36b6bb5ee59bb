/*
 * Downloads the reference lists strictly one after another and stores them in the shared catalogue
 * of startScreenStatics. start sends the first query, and each reply that applyStep accepts adds
 * one to the loader counter and sends the next. A failed request or an unusable reply ends the run
 * through the failure callback; completion calls nothing, so the counter is the only sign of it.
 */
#include "app/shell/catalogChain.h"

#include "app/core/startScreenStatics.h"
#include "app/shell/refCatalog.h"

namespace app {

catalogChain::catalogChain(AppServices& services, pv::DisplayObject& owner, double& loaderCounter,
                           std::function<void()> onFailure)
    : m_services(services)
    , m_owner(owner)
    , m_loaderCounter(loaderCounter)
    , m_onFailure(std::move(onFailure)) {}

// The position of a query is the step number applyStep switches on, so adding or moving one means
// renumbering the cases and their target tables.
const std::vector<std::string>& catalogChain::queries() {
    static const std::vector<std::string> q = {
        "list_bullet_calibers=1",      "list_bullet_grains=1",        "list_mfg_ids=1",
        "list_calibers=1&gun=handgun", "list_calibers=1&gun=rifle",   "list_calibers=1",
        "list_calibers=1&gun=rimfire", "list_calibers=1&gun=shotgun", "list_gun_mfg_ids=1",
        "list_shot_sizes=1",           "list_shell_lengths=1",        "list_grains=1&gun=rifle",
        "list_grains=1&gun=handgun",   "list_grains=1&gun=rimfire",
    };
    return q;
}

void catalogChain::start() {
    // Requests of an earlier run have all ended: the chain stopped at its failure.
    m_requests.clear();
    // Callbacks carry the number of the run that sent them, so one arriving after a restart is
    // dropped instead of starting a second chain.
    ++m_run;
    sendStep(0);
}

void catalogChain::sendStep(size_t step) {
    if (step >= queries().size())
        return;
    auto req = std::make_unique<apiRequest>(m_services);
    apiRequest* raw = req.get();
    // Finished requests stay here until the next start, because the next step is sent from inside
    // the callback of the previous one.
    m_requests.push_back(std::move(req));
    int run = m_run;
    raw->send(
        queries()[step], &m_owner,
        [this, step, run](const apiRequest::Reply& reply) {
            if (run != m_run)
                return;
            if (!applyStep(step, reply.value)) {
                m_onFailure();
                return;
            }
            sendStep(step + 1);
        },
        [this, run] {
            if (run == m_run)
                m_onFailure();
        });
}

bool catalogChain::applyStep(size_t step, const pv::json::Value& reply) {
    auto& S = startScreenStatics::catalog;
    namespace rc = refCatalog;
    // The first step reads its own error members; every later one fails on a reply it cannot
    // read as its list, so an error report never shows as a list entry.
    if (step > 0 && !rc::readableList(reply))
        return false;
    switch (step) {
    case 0: {
        S.bulletCalibersObject = reply; // kept even when the reply then fails the step
        auto lists = rc::deriveBulletCalibers(reply);
        if (!lists)
            return false;
        // Counted only once the lists are known to be usable, so a failed step never advances the
        // counter.
        m_loaderCounter += 1;
        S.bulletCalibersArray = std::move(lists->diameter);
        S.bulletCalibersAliasArray = std::move(lists->cartridge);
        S.bulletCalibersGenericCartridgeArray = std::move(lists->generic);
        return true;
    }
    case 1:
        m_loaderCounter += 1;
        S.bulletGrainsArray = rc::deriveValueList(reply);
        return true;
    case 2:
        m_loaderCounter += 1;
        S.brandsObject = reply;
        S.brandsArray = rc::deriveBrandNames(reply);
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        auto lists = rc::deriveCalibers(reply, step == 6);
        m_loaderCounter += 1;
        struct Target {
            pv::json::Value* records;
            std::vector<std::string>* labels;
            std::vector<std::string>* popular;
        };
        // The rows follow the query order from step 3: step 4 is rifle and takes row 1, step 7 is
        // shotgun and takes row 4, which has no popular list.
        const Target targets[] = {
            {&S.handgunAmmoCalibersObject, &S.handgunAmmoCalibersArray, &S.popHandgunAmmoCalibersArray},
            {&S.rifleAmmoCalibersObject, &S.rifleAmmoCalibersArray, &S.popRifleAmmoCalibersArray},
            {&S.calibersObject, &S.calibersArray, &S.popCalibersArray},
            {&S.rimfireAmmoCalibersObject, &S.rimfireAmmoCalibersArray, &S.popRimfireAmmoCalibersArray},
            {&S.shotgunAmmoCalibersObject, &S.shotgunAmmoCalibersArray, nullptr},
        };
        const Target& t = targets[step - 3];
        *t.records = std::move(lists.records);
        *t.labels = std::move(lists.labels);
        if (t.popular)
            *t.popular = std::move(lists.popular);
        return true;
    }
    case 8:
        m_loaderCounter += 1;
        S.gunBrandsObject = reply;
        S.gunBrandsArray = rc::deriveBrandNames(reply);
        return true;
    // Steps 9 to 13, the last five queries: step 12 takes index 3, the handgun grains. A further
    // query without a case of its own would index past the end.
    default: {
        std::vector<std::string>* targets[] = {&S.shotgunAmmoShotArray, &S.shotgunAmmoLengthArray,
                                               &S.rifleAmmoGrainArray, &S.handgunAmmoGrainArray,
                                               &S.rimfireAmmoGrainArray};
        m_loaderCounter += 1;
        *targets[step - 9] = rc::deriveValueList(reply);
        return true;
    }
    }
}

} // namespace app
