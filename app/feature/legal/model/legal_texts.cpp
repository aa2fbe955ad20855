#include "legal_texts.h"

namespace tavrel::legal {

QString legalUpdateDate()
{
    return QStringLiteral("更新日期：2025年9月15日");
}

QString termsIntro()
{
    return QStringLiteral("请您仔细阅读以下条款，使用我们的服务即表示您已经阅读并同意本服务条款。");
}

const std::vector<LegalSection>& termsSections()
{
    static const std::vector<LegalSection> sections{
        {QStringLiteral("1. 服务说明"),
         {QStringLiteral("1.1 本服务为用户提供网络加速服务，旨在改善您的网络使用体验。"),
          QStringLiteral("1.2 服务内容包括但不限于全球节点加速、智能线路优化、多设备使用等功能。"),
          QStringLiteral("1.3 我们有权随时变更、中断或终止部分或全部服务，无需事先通知。")}},
        {QStringLiteral("2. 用户责任"),
         {QStringLiteral("2.1 用户应遵守所在地区的法律法规，合法使用本服务。"),
          QStringLiteral("2.2 用户不得利用本服务从事任何违法或不当行为。"),
          QStringLiteral("2.3 用户应妥善保管账号信息，因账号泄露造成的损失由用户自行承担。")}},
        {QStringLiteral("3. 服务费用"),
         {QStringLiteral("3.1 用户可根据需要选择不同的会员套餐。"),
          QStringLiteral("3.2 已支付的费用除特殊情况外不予退还。"),
          QStringLiteral("3.3 我们有权在适当通知后调整服务价格。")}},
        {QStringLiteral("4. 知识产权"),
         {QStringLiteral("4.1 本服务的所有知识产权均归服务提供方所有。"),
          QStringLiteral("4.2 未经许可，任何人不得复制、修改、传播或使用本服务的任何内容。")}},
        {QStringLiteral("5. 免责声明"),
         {QStringLiteral("5.1 我们不保证服务的及时性、安全性和准确性。"),
          QStringLiteral("5.2 因不可抗力导致的服务中断，我们不承担责任。"),
          QStringLiteral("5.3 对于因使用本服务而产生的任何直接或间接损失，我们不承担责任。")}},
        {QStringLiteral("6. 协议修改"),
         {QStringLiteral("6.1 我们有权随时修改本协议的条款。"),
          QStringLiteral("6.2 协议修改后，将在适当位置予以公告。"),
          QStringLiteral("6.3 用户继续使用本服务即视为接受修改后的协议。")}},
        {QStringLiteral("7. 其他条款"),
         {QStringLiteral("7.1 本协议的解释权归服务提供方所有。"),
          QStringLiteral("7.2 因本协议产生的争议，双方应友好协商解决。"),
          QStringLiteral("7.3 协商不成的，任何一方可向有管辖权的司法机关提起诉讼。")}},
    };
    return sections;
}

QString privacyIntro()
{
    return QStringLiteral("我们非常重视您的隐私保护。本隐私政策说明了我们如何收集、使用和保护您的个人信息。");
}

const std::vector<LegalSection>& privacySections()
{
    static const std::vector<LegalSection> sections{
        {QStringLiteral("1. 信息收集"),
         {QStringLiteral("1.1 我们可能收集以下信息："), QStringLiteral("• 账号信息（手机号码）"),
          QStringLiteral("• 设备信息（设备型号、系统版本）"), QStringLiteral("• 网络信息（IP地址、连接状态）"),
          QStringLiteral("• 使用记录（使用时长、流量）")}},
        {QStringLiteral("2. 信息使用"),
         {QStringLiteral("2.1 我们使用收集的信息用于："), QStringLiteral("• 提供和改进服务"),
          QStringLiteral("• 处理支付"), QStringLiteral("• 发送服务通知"), QStringLiteral("• 提供客户支持"),
          QStringLiteral("• 防范欺诈行为")}},
        {QStringLiteral("3. 信息保护"),
         {QStringLiteral("3.1 我们采用行业标准的安全措施保护您的信息："), QStringLiteral("• 数据加密存储"),
          QStringLiteral("• 访问权限控制"), QStringLiteral("• 安全传输协议"), QStringLiteral("• 定期安全审计")}},
        {QStringLiteral("4. 信息共享"),
         {QStringLiteral("4.1 我们不会出售您的个人信息。"),
          QStringLiteral("4.2 仅在以下情况下，我们可能共享您的信息："), QStringLiteral("• 获得您的明确同意"),
          QStringLiteral("• 法律法规要求"), QStringLiteral("• 保护我们的合法权益")}},
        {QStringLiteral("5. 用户权利"),
         {QStringLiteral("5.1 您对自己的个人信息享有以下权利："), QStringLiteral("• 访问和查看"),
          QStringLiteral("• 更正和更新"), QStringLiteral("• 删除"), QStringLiteral("• 撤回同意")}},
        {QStringLiteral("6. Cookie使用"),
         {QStringLiteral("6.1 我们使用Cookie来改善您的使用体验。"),
          QStringLiteral("6.2 您可以通过浏览器设置管理Cookie。")}},
        {QStringLiteral("7. 政策更新"),
         {QStringLiteral("7.1 我们可能会不时更新本隐私政策。"), QStringLiteral("7.2 更新后的政策将在应用内公布。"),
          QStringLiteral("7.3 继续使用本服务即表示您接受更新后的政策。")}},
        {QStringLiteral("8. 联系我们"),
         {QStringLiteral("如您对本隐私政策有任何疑问，可通过以下方式联系我们："), QStringLiteral("• 在线客服"),
          QStringLiteral("• 意见反馈"), QStringLiteral("• 系统公告")}},
    };
    return sections;
}

QString disclaimerIntro()
{
    return QStringLiteral("请您仔细阅读本免责声明的所有内容。使用我们的服务即表示您已接受本声明的所有条款。");
}

const std::vector<DisclaimerSection>& disclaimerSections()
{
    static const std::vector<DisclaimerSection> sections{
        {QStringLiteral("1. 服务可用性"),
         {QStringLiteral("1.1 我们不保证服务始终可用，也不保证服务的稳定性。"),
          QStringLiteral("1.2 以下原因可能导致服务中断：")},
         QStringList{QStringLiteral("系统维护或升级"), QStringLiteral("不可抗力因素"),
                     QStringLiteral("网络服务商的原因"), QStringLiteral("其他技术问题")}},
        {QStringLiteral("2. 服务质量"),
         {QStringLiteral("2.1 我们不保证：")},
         QStringList{QStringLiteral("服务能满足您的所有需求"), QStringLiteral("服务不会中断"),
                     QStringLiteral("服务及时、安全"), QStringLiteral("服务结果准确、可靠")}},
        {QStringLiteral("3. 用户行为"),
         {QStringLiteral("3.1 用户应对使用本服务的行为及其后果自行负责。"),
          QStringLiteral("3.2 对于以下情况，我们不承担责任：")},
         QStringList{QStringLiteral("用户的违法行为"), QStringLiteral("用户数据的泄露"), QStringLiteral("账号被盗用"),
                     QStringLiteral("因使用服务造成的损失")}},
        {QStringLiteral("4. 第三方服务"),
         {QStringLiteral("4.1 本服务可能包含第三方提供的服务或内容。"),
          QStringLiteral("4.2 对于以下第三方服务，我们不承担责任：")},
         QStringList{QStringLiteral("链接的网站"), QStringLiteral("支付服务"), QStringLiteral("第三方内容"),
                     QStringLiteral("广告信息")}},
        {QStringLiteral("5. 损失责任"),
         {QStringLiteral("5.1 对于以下损失，我们不承担赔偿责任：")},
         QStringList{QStringLiteral("直接损失"), QStringLiteral("间接损失"), QStringLiteral("附带损失"),
                     QStringLiteral("特殊损失")}},
        {QStringLiteral("6. 法律责任"),
         {QStringLiteral("6.1 在法律允许的最大范围内，我们不承担任何责任。"),
          QStringLiteral("6.2 本声明不影响用户依法享有的法定权利。")},
         std::nullopt},
        {QStringLiteral("7. 其他声明"),
         {QStringLiteral("7.1 本声明的最终解释权归服务提供方所有。"),
          QStringLiteral("7.2 我们有权随时修改本免责声明。"), QStringLiteral("7.3 修改后的声明将在应用内公布。")},
         std::nullopt},
    };
    return sections;
}

} // namespace tavrel::legal
