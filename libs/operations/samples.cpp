#include "operations/samples.h"

#include <string_view>
#include <unordered_map>

namespace tessel {
namespace {

struct SampleRow
{
    const char* name;
    const char* text;
};

// Texts that several operations share.
// clang-format off
constexpr char noRequest[] = "";
constexpr char serialBZSA07194[] = R"({"sn":"BZSA07194A0049999716"})";
constexpr char serialBZWA17422[] = R"({"sn":"BZWA17422J1X20000093"})";
constexpr char serialBZSA79353[] = R"({"sn":"BZSA79353N1310006847"})";
constexpr char serialBZVA28407[] = R"({"sn":"BZVA28407N3X20008006"})";
constexpr char serialW9A5HAJW[] = R"({"sn":"W9A5HAJW"})";
constexpr char serialBZSA07313DataNull[] = R"({"sn":"BZSA07313J0350000997","data":null})";
constexpr char serialW9A5HAJWDataNull[] = R"({"sn":"W9A5HAJW","data":null})";
constexpr char serialBZSA07201[] = R"({"sn":"BZSA07201A0010000183"})";
constexpr char serviceText[] = R"({"sn":"BZSA07194A0049999716","taskInfo":{"serviceName":"com.example.player.DaemonService"}})";
constexpr char terminalFileText[] = R"({"sn":"BZWA17422J1X20000093","url":"C:/Users/Public/tesselcore/log/TesselCore.log"})";
constexpr char playListText[] = R"({"sn":"BZSA07194A0049999716","identifier":"3f2a9c1d7b644e8a95d02c1e8b7a6f40"})";
constexpr char resolutionQueryText[] = R"({"sn":"BZSA07194A0049999716","requestInfo":{"displayMode":0}})";
constexpr char wifiSsidText[] = R"({"sn":"BZSA07194A0049999716","taskInfo":{"ssid":"example-wifi"}})";
constexpr char timeServerText[] = R"({"label":"示例对时服务器","node":"ntp.example.com"})";
constexpr char serverListLanguageText[] = R"({"lang":"en"})";
constexpr char pageText[] = R"({"programID":1,"pageID":1})";
constexpr char widgetText[] = R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":1})";
constexpr char screenAttributeSdkText[] = R"({"sn":"BZSA07194A0049999716","width":128,"height":128,"xCount":4,"yCount":2,"portNumber":2,"orders":[0,1,2,3,4,5,6,7]})";
constexpr char terminalLogTransferText[] = R"({"sn":"BZSA79353N1310006847","fileName":"test_upload","filePath":"E:/test"})";
// clang-format on

// One row per operation, in catalogue order. Operations without a sample are
// left out on purpose: choosing them keeps the request box as it is.
// clang-format off
constexpr SampleRow sampleRows[] = {
    // 1 诊断模块(Diagnosis)
    // 待开发: no sample
    // 2 多功能卡电源管理（PowerManager）
    {"setTimingPowerSwitchStatus()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"type":"MULTIFUNCTIONCARD_POWER","source":{"type":0,"platform":2},"data":[{"powerIndex":1,"conditions":[{"cron":["0 0 8 ? * *"],"action":"OPEN","enable":true},{"cron":["0 0 22 ? * *"],"action":"CLOSE","enable":true}]}]}})"},
    {"getTimingPowerSwitchStatus()", serialBZSA07194},
    {"getRealtimePowerSwitchStatus()", serialBZSA07194},
    {"getManualPowerSwitchStatus()", serialBZSA07194},
    {"setManualPowerSwitchStatus()", R"({"sn":"BZSA07194A0049999716","data":{"type":"MULTIFUNCTIONCARD_POWER","source":{"type":0,"platform":2},"data":[{"powerIndex":1,"status":"OPEN"}]}})"},
    {"logOut()", noRequest},
    // 3 音量调节（VolumeController）
    {"getVolume()", serialBZWA17422},
    {"setVolume()", R"({"sn":"BZWA17422J1X20000093","volumeInfo" :{"ratio":60.0}})"},
    {"setTimingVolume()", R"({"sn":"BZSA79353N1310006847","data":{"type":"VOLUME","source":{"type":0,"platform":2},"enable":true,"conditions":[{"cron":["0 0 8 ? * *"],"value":60.0,"enable":true},{"cron":["0 0 20 ? * *"],"value":20.0,"enable":true}]}})"},
    {"getTimingVolume()", serialBZSA79353},
    // getVolumeFor0x99(): no sample
    // setVolumeFor0x99(): no sample
    // setTimingVolumeFor0x99(): no sample
    // getTimingVolumeFor0x99(): no sample
    // 4 VPN连接管理（VPNConnection）
    {"setVPNConnectInfo()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"guid":"6f1c2a7e-3b94-4d8a-9e51-0c2f7b8d4a13","taskAction":"CONNECT","source":{"type":0,"platform":2},"vpnInfo":{"type":"L2TP","server":"192.0.2.10","username":"vpnuser01","password":"VpnPass01","secret":"SharedKey01"}}})"},
    {"getVPNConnectInfo()", serialBZSA07194},
    {"VPNManagerFor0x99()", R"({"sn":"BZVA28407N3X20008006","action":"SET","data":{"guid":"0b7d9e42-5a13-4c6f-8e20-91d3f6a7c5b8","taskAction":"CONNECT","source":{"type":0,"platform":2},"vpnInfo":{"type":"PPTP","server":"192.0.2.11","username":"vpnuser02","password":"VpnPass02"}}})"},
    // 5 APP管理（AppManager）
    {"AMGetInstalledPackageInfo()", serialBZSA07194},
    {"GetRunningPackageInfo()", serialBZSA07194},
    {"ForceStopApp()", R"({"sn":"BZSA07194A0049999716","requestInfo":{"packageName":"com.example.player"}})"},
    {"UninstallPackage()", R"({"sn":"BZSA07194A0049999716","packageName":"com.example.player"})"},
    {"StartUploadApk()", R"({"sn":"BZSA07194A0049999716","type":1})"},
    {"runApp()", R"({"sn":"BZSA17313J0820001562","requestInfo":{"packageName":"com.example.player"}})"},
    {"getThirdPackageinfos()", serialBZSA07194},
    {"getTerminalService()", serialBZSA07194},
    {"startService()", serviceText},
    {"stopService()", serviceText},
    // 6 播放日志（PlayLogger）
    {"getPlaylogPath()", serialBZSA07194},
    {"ping()", noRequest},
    // 7 字体（PlayFont）
    {"getPlayFontUploadPath()", serialBZSA07194},
    {"getTerminalFont()", serialBZSA07194},
    {"deleteFont()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"fonts":["simhei.ttf"]}})"},
    {"updateFont()", R"({"sn":"BZSA07194A0049999716","localFontPath":"E:/fonts/simhei.ttf","taskInfo":{"fonts":["simhei.ttf"]}})"},
    // 9 多屏拼接（LEDSplicer）
    // GetSpliceInfo(): no sample
    // SetSpliceInfo(): no sample
    // 10 日志管理（RunningLogger）
    {"getLogPath()", serialBZSA79353},
    {"getRunningLogPath()", serialBZSA79353},
    // 12 IP音频（IPAudio）
    {"setAudioPlayRealTime()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"operate":"PLAY","volume":80,"mediaList":[{"name":"notice01.mp3","url":"http://example.com/audio/notice01.mp3","duration":15000}],"policy":{"repeatCount":1,"interval":0}}})"},
    {"setAudioPlayPolicy()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"callback":"http://example.com/audio/callback","conditions":[{"cron":["0 0 9 ? * *"],"mediaList":[{"name":"notice01.mp3","url":"http://example.com/audio/notice01.mp3","duration":15000}],"volume":60,"enable":true}]}})"},
    {"getAudioPlayPolicy()", serialBZSA07194},
    // 15 传感器子板（Sensor）
    {"getSupportSensorInfo()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"isUpgradeSensorProgram":false,"sensorInfos":[]}})"},
    {"setSupportSensorInfo()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"isUpgradeSensorProgram":false,"sensorInfos":[{"type":"TEMPERATURE","enable":true},{"type":"HUMIDITY","enable":true},{"type":"BRIGHTNESS","enable":true}]}})"},
    // 16 外投调节（ExternalDelivery）
    // setInfraRedConfig(): no sample
    // getInfraRedConfig(): no sample
    // 17 射频管理（RadioFrequency）
    {"getLoraInfo()", serialBZSA07194},
    {"setManalLightSync()", serialBZSA07194},
    // 18 终端电源控制（PowerController）
    {"setManualSolidPower()", R"({"sn":4,"data":[{"type":"屏体电源","powerIndex":-2,"status":1}]})"},
    {"getSolidPowerStatus()", serialBZSA07194},
    {"setPowerInfoManual()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"conditions":[{"action":"OPEN","enable":true}],"portIndex":0,"connectIndex":1}})"},
    {"setPowerInfoPolicy()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"conditions":[{"cron":["0 0 7 ? * *"],"action":"OPEN","enable":true},{"cron":["0 30 23 ? * *"],"action":"CLOSE","enable":true}],"enable":true,"portIndex":0,"connectIndex":1}})"},
    {"getPowerInfoPolicy()", serialBZSA07194},
    {"getPowerInfoStatus()", serialBZSA07194},
    {"setPowerMode()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"mode":"MANUALLY"}})"},
    {"getPowerMode()", serialBZSA07194},
    {"setTimingSolidPower()", R"({"sn":"BZSA07194A0049999716","data":[{"cron":["0 0 8 ? * *"],"powerIndex":1,"type":"本板电源","status":1,"startTime":"2024-01-01","endTime":"2099-12-31","enable":true},{"cron":["0 0 22 ? * *"],"powerIndex":1,"type":"本板电源","status":0,"startTime":"2024-01-01","endTime":"2099-12-31","enable":true}]})"},
    {"getTimingSolidPower()", serialBZSA07194},
    {"setSolidPowerStatus()", R"({"sn":"BZSA07194A0049999716","data":{"relayStatus":[{"powerIndex":0,"status":1},{"powerIndex":1,"status":0}]}})"},
    {"isExistSolidPower()", serialBZSA07194},
    {"setRelayPowerManual()", R"({"sn":"BZSA07201A0010000183","taskInfo":[{"type":"屏体电源","powerIndex":0,"status":1}]})"},
    {"setRelayPowerPolicy()", R"({"sn":"BZSA07201A0010000183","taskInfo":[{"cron":["0 0 8 ? * *"],"powerIndex":0,"type":"屏体电源","status":1,"startTime":"2024-01-01","endTime":"2099-12-31","enable":true},{"cron":["0 0 22 ? * *"],"powerIndex":0,"type":"屏体电源","status":0,"startTime":"2024-01-01","endTime":"2099-12-31","enable":true}]})"},
    {"getRelayPowerPolicy()", serialBZSA07194},
    {"getRelayPowerStatus()", serialBZSA07194},
    {"setRelayPowerStatus()", R"({"sn":"BZSA07201A0010000183","taskInfo":{"relayStatus":[{"powerIndex":0,"status":1},{"powerIndex":1,"status":0}]}})"},
    // 19 视频源控制（VideoSourceController）
    {"getVideoControlInfo()", serialBZSA07194},
    {"setVideoControlInfo()", R"({"sn":"BZVA28407N3X20008006","videdSourceInfo":{"type":"VIDEOCONTROL","source":{"type":0,"platform":2},"videoMode":0,"videoSource":1,"isScale":true,"offsetX":0,"offsetY":0,"conditions":[{"cron":["0 0 8 ? * *"],"videoSource":1,"enable":true},{"cron":["0 0 18 ? * *"],"videoSource":0,"enable":true}]}})"},
    {"setVideoEDID()", R"({"sn":"BZVA28407N3X20008006","taskInfo":{"width":1920,"height":1080}})"},
    {"getVideoEDID()", serialBZSA07194},
    {"getVideoSourceManualFor0x99()", serialBZVA28407},
    {"getVideoSourcePolicyFor0x99()", serialBZVA28407},
    {"setVideoSourceManualFor0x99()", R"({"sn":"BZVA28407N3X20008006","data":{"videoSource":1}})"},
    {"setVideoSourcePolicyFor0x99()", R"({"sn":"BZVA28407N3X20008006","data":{"enable":true,"conditions":[{"cron":["0 0 8 ? * *"],"videoSource":1,"enable":true},{"cron":["0 0 18 ? * *"],"videoSource":0,"enable":true}]}})"},
    // 20 显示屏用户信息（UserManager）
    {"setUserInfo()", R"({"sn":"BZSA07194A0049999716","userInfo":{"aliasName":"大厅屏01","registerAddress":"示例路1号"}})"},
    {"getUserInfo()", serialBZSA07194},
    // 21 搜索连接登录（Login）
    {"getconfiguration()", R"(getconfiguration data)"},
    {"getFirmwareInfos()", serialW9A5HAJW},
    {"getInstalledPackageVersions()", R"(getInstalledPackageVersions data)"},
    {"getProductInfo()", R"(getProductInfo data)"},
    {"setTerminalInfo()", R"({"sn":"BZSA07194A0049999716","type":"name","value":"大厅屏01"})"},
    {"delTerminalInfo()", R"({"sn":"BZSA07194A0049999716","type":"name"})"},
    {"loginSkyrell()", R"({"type":0,"username":"demo_user01","node":"https://cloud.example.com","password":"Demo@123456","verifyCode":"","countryCode":"86"})"},
    {"getVerifyCode()", noRequest},
    {"registerSkyrell()", noRequest},
    // 22 显示屏亮度&环境亮度（LightController）
    {"setBrightnessAdjustMode()", R"({"sn":"BZSA07313J0350000997","brightnessAdjustModeInfo":{"mode":"MANUALLY"}})"},
    {"getBrightnessAdjustMode()", serialBZSA07194},
    {"setScreenBrightness()", R"({"sn":"BZSA07313J0350000997","screenBrightnessInfo":{"ratio":80.0}})"},
    {"getScreenBrightness()", serialBZSA07194},
    {"setBrightnessPolicy()", R"({"sn":"BZSA07313J0350000997","taskInfo":{"type":"BRIGHTNESS","source":{"type":0,"platform":2},"enable":true,"conditions":[{"cron":["0 0 7 ? * *"],"type":"FIXEDVALUE","value":80.0,"enable":true},{"cron":["0 0 19 ? * *"],"type":"FIXEDVALUE","value":30.0,"enable":true}],"segmentConfig":[{"environmentBrightness":500,"screenBrightness":20.0},{"environmentBrightness":5000,"screenBrightness":80.0}],"timeStamp":1704067200000}})"},
    {"getBrightnessPolicy()", R"({"sn":"BZSA07313J0350000997","brightnessPolicyInfo":{"isSupportCompleteCron":true}})"},
    {"getEnvironmentBrightness()", serialBZSA07194},
    {"setManualBrightnessFor0x99()", R"({"sn":"BZSA07313J0350000997","data":{"ratio":60.0}})"},
    {"getManualBrightnessFor0x99()", serialBZSA07194},
    {"setPolicyBrightnessFor0x99()", R"({"sn":"BZSA07313J0350000997","taskInfo":{"enable":true,"conditions":[{"cron":["0 0 7 ? * *"],"type":"FIXEDVALUE","value":80.0,"enable":true},{"cron":["0 0 19 ? * *"],"type":"FIXEDVALUE","value":30.0,"enable":true}],"segmentConfig":[{"environmentBrightness":500,"screenBrightness":20.0},{"environmentBrightness":5000,"screenBrightness":80.0}],"timeStamp":1704067200000}})"},
    {"getPolicyBrightnessFor0x99()", serialBZSA07313DataNull},
    // 23 温度&色温（TemperatureController）
    {"getColorTemperature()", serialBZWA17422},
    {"setColorTemperature()", R"({"sn":"BZWA17422J1X20000093","colorTemperatureInfo":{"colorTemperature":6500}})"},
    {"getScreenUnitTemp()", serialBZSA07194},
    // 24 开关屏管理（SwitchController）
    {"setScreenPowerAdjustMode()", R"({"sn":"W9A5HAJW","taskInfo":{"mode":"MANUALLY"}})"},
    {"getScreenPowerAdjustMode()", serialBZSA07194},
    {"setScreenPowerState()", R"({"sn":"W9A5HAJW","taskInfo":{"state":"OPEN"}})"},
    {"getScreenPowerState()", serialBZSA07194},
    {"setScreenPowerPolicy()", R"({"sn":"W9A5HAJW","taskInfo":{"type":"SCREENPOWER","source":{"type":0,"platform":2},"enable":true,"conditions":[{"cron":["0 15 10 ? * *","0 0 12 * * ?"],"action":"OPEN","enable":true},{"cron":["0 15 10 ? * *","0 0 12 * * ?"],"action":"CLOSE","enable":true}]}})"},
    {"getScreenPowerPolicy()", serialBZSA07194},
    {"setScreenPowerManual0x99()", R"({"sn":"W9A5HAJW","taskInfo":{"state":"CLOSE"}})"},
    {"setScreenPowerPolicy0x99()", R"({"sn":"W9A5HAJW","taskInfo":{"enable":true,"conditions":[{"cron":["0 0 8 ? * *"],"action":"OPEN","enable":true},{"cron":["0 0 23 ? * *"],"action":"CLOSE","enable":true}]}})"},
    {"getScreenPowerManual0x99()", serialW9A5HAJWDataNull},
    {"GetScreenPowerPolicyFor0x99()", serialW9A5HAJWDataNull},
    // 25 系统文件管理（FileManager）
    {"getFileMD5()", terminalFileText},
    {"isFileExisted()", terminalFileText},
    {"deleteFile()", terminalFileText},
    // 26 清单管理（ListManager）
    {"getProgramInfo()", serialBZSA07194},
    {"deletePlayList()", serialBZSA07194},
    {"startPlay()", playListText},
    {"startPlay1()", R"({"sn":"BZSA07201A0010000183","identifier":"8d1e4b7c2a9f4c3e8b6d5a0f1e2c3d4b"})"},
    {"pausePlay()", playListText},
    {"resumePlay()", playListText},
    {"stopPlay()", playListText},
    {"playListTransferError()", serialBZSA07194},
    // 27 高级特性（AdvancedFeatures）
    {"setSyncPlay()", R"({"sn":"BZSA07194A0049999716","enable":true})"},
    {"getSyncPlay()", serialBZSA07194},
    {"setReBootWipeUserData()", R"({"sn":"BZSA07194A0049999716","setInfo":{"reason":"清除用户数据"}})"},
    {"clearAllMedias()", serialBZSA07194},
    {"getOTGUSBMode()", serialBZSA07194},
    {"setOTGUSBMode()", R"({"sn":"BZSA07194A0049999716","modeInfo":{"value":1}})"},
    {"setCurrentResolutio()", R"({"sn":"BZSA07194A0049999716","resolutionInfo":{"displayMode":0,"resolutionValue":"1920x1080@60"}})"},
    {"getCurrentResolution()", resolutionQueryText},
    {"getSupportedResolution()", resolutionQueryText},
    // GetReBootTask(): no sample
    // SetReBootTask(): no sample
    {"getHdmiOutputStatus()", serialBZSA07194},
    {"setHdmiOutputStatus()", R"({"sn":"BZSA07194A0049999716","info":{"value":1})"},
    {"setCustomResolution()", R"({"sn":"BZSA07194A0049999716","info":{"displayMode":0,"width":1920,"height":1080}})"},
    {"setImmediatelyReboot()", serialBZSA07194},
    {"setTimingReboot()", R"({"sn":"123456789","data":{"conditions":[{"cron":["0 15 10 ? * *"],"enable":true},{"cron":["0 0 18 ? * *"],"enable":true}]}})"},
    {"getTimingReboot()", serialBZSA07194},
    {"clearAllMediasFor0x99()", R"({"sn":"123456789","data":{"scope":"ALL"}})"},
    {"setSyncPlayFor0x99()", R"({"sn":"123456789","data":{"enable":true}})"},
    {"getPolicySourceOutMode()", serialBZSA07194},
    {"setPolicySourceOutMode()", R"({"sn":"BZSA07194A0049999716","currentSourceOutMode":1})"},
    // 28 采集器接收器（AcquisitionReceiver）
    {"getPickerReceiver()", serialBZSA07194},
    {"addCollector()", R"({"sn":"BZSA07194A0049999716","info":{"pickers":[{"id":1,"type":"TEMPERATURE","name":"温度采集器01"}]}})"},
    {"deleteCollector()", R"({"sn":"BZSA07194A0049999716","info":{"type":"TEMPERATURE"}})"},
    // 29 U盘相关协议（USBVPlay）
    {"getUSBAuthentic()", serialBZSA07194},
    {"setUSBAuthentic()", R"({"sn":"BZSA07194A0049999716","taskInfo":{"enable":true}})"},
    // 31 网络配置（NetworkConfigurator）
    {"getWifiList()", serialBZSA07194},
    {"connectWifiNetwork()", R"({"sn":"123465","taskInfo":{"ssid":"example-wifi","password":"WifiPass01"}})"},
    {"getWifiCurrentStatus()", serialBZSA07194},
    {"disconnectWifiNetwork()", R"({"sn":"123465","taskInfo":{"ssid":"example-wifi"}})"},
    {"getWifiEnabled()", serialBZSA07194},
    {"setWifiEnabled()", R"({"sn":"123465","taskInfo":{"state":true}})"},
    {"sendForgetWifiCommand()", wifiSsidText},
    {"getMobileNetwork()", wifiSsidText},
    {"setMobileNetwork()", R"({"sn":"123465","mobileData":{"basicConfigs":{"mobileDataEnable":true,"dataRoaming":false},"advanced":{"networkType":"LTE"}}})"},
    {"isMobileModuleExisted()", serialBZSA07194},
    {"getEthernetInfo()", serialBZSA07194},
    {"setEthernetInfo()", R"({"sn":"123465","taskInfo":{"ethernets":[{"dhcp":true,"dns":["172.16.0.201","172.16.0.202"],"gateWay":"172.16.10.1","ip":"172.16.10.106","mask":"255.255.255.0","name":"eth0","scopeId":-1}]}})"},
    {"getAPNetwork()", serialBZSA07194},
    {"setAPNetwork()", R"({"sn":"123465","aliasName":"example-ap","suffix":"01","password":"ApPass01","channelId":6})"},
    {"getAPNInfo()", serialBZSA07194},
    {"setAPNInfo()", R"({"sn":"123465","APNs":[{"carrier":"Example Mobile","mcc":"001","mnc":"01","apn":"internet.example.com","user":"apnuser01","password":"ApnPass01","server":"192.0.2.30","port":"80","mmsc":"http://mms.example.com","mmsproxy":"192.0.2.31","mmsport":"8080","type":"default,supl","isUserDefined":true,"isUsed":true,"proxy":"192.0.2.32","protocol":"IPV4V6"}]})"},
    {"setFlightMode()", R"({"sn":"123465","enable":false})"},
    {"getFlightMode()", serialBZSA07194},
    {"get4GNetworkStatus()", serialBZSA07194},
    {"getAPNetworkOpenStatus()", serialBZSA07194},
    {"setAPNetworkOpenStatus()", R"({"sn":"BZSA17313J0820001562","enable":false true})"},
    {"getNetworkCheck()", serialBZSA07194},
    {"setWifiApStationSwitch()", R"({"sn":"123465","taskInfo":{"state":1,"ssid":"example-wifi","password":"WifiPass01"}})"},
    {"getModuleInfo()", serialBZSA07201},
    {"setNetworkCheck()", R"({"sn":"123465","data":{"type":"PING","enable":true,"address":"192.0.2.1"}})"},
    // 32 配屏（ScreenConfiguration）
    // SetRecvCardFile(): no sample
    {"getScreenAttribute()", serialBZSA07194},
    {"setScreenAttribute()", R"({"sn":"BZSA07194A0049999716","screenAttribute":{"screenAttributes":[{"screenIndex":0,"width":1920,"height":1080,"x":0,"y":0}]}})"},
    {"setScreenAttributeSDK()", screenAttributeSdkText},
    // 33 halvex配置（HalvexConfigurator）
    {"getHalvexConfigInfo()", R"({"sn":"BZSA07194A0049999716","requestInfo":{"language":"zh-CN"}})"},
    {"setHalvexConfigInfo()", R"({"sn":"BZSA07194A0049999716","requestInfo":{"state":true,"url":"https://care.example.com","username":"care_user01"}})"},
    // 34 终端cloud配置（CloudConfigurator）
    {"getBindPlayer()", serialBZSA07194},
    {"setBindPlayer()", R"({"sn":"BZSA07194A0049999716","playerInfo":{"baseUrl":"https://cloud.example.com","data":{"playerName":"大厅屏01"},"isNewSkyrell":true,"password":"Demo@123456","username":"demo_user01"}})"},
    {"getCloudPlayerList()", R"({"host":"https://cloud.example.com","data":{"username":"demo_user01","password":"Demo@123456","playerType":"ALL"}})"},
    {"getPlayerIdentifer()", noRequest},
    // 35 监控（MonitorConfigurator）
    {"getAvailableStorageData()", serialBZVA28407},
    {"getCPUUsage()", serialBZVA28407},
    {"getCPUTemp()", serialBZVA28407},
    {"getAvailableMemory()", serialBZVA28407},
    {"getSendCardMonitorInfo()", serialBZSA07194},
    {"getReceiverCountAndInfo()", serialBZSA07194},
    // 36 屏体其他项（ScreenManager）
    {"getCurrentTimeAndZone()", serialBZWA17422},
    {"calibrateTime()", R"({"sn":"BZWA17422J1X20000093","currentTime":1704067200000,"timeZoneInfo":{"utcTimeMillis":1704067200000,"timeZone":"Asia/Shanghai","gmt":"GMT+08:00","isTimeOffsetEnable":false,"beginTime":"","endTime":"","timeOffsetValue":0}})"},
    {"getNetTimingInfo()", serialBZSA07194},
    {"setNetTimingInfo()", R"({"sn":"BZWA17422J1X20000093","TimingInfo":{"enable":true,"ntp":{"enable":true,"server":"ntp.example.com","interval":3600},"lora":{"enable":false},"gps":{"enable":false},"compatibility":false}})"},
    {"getNetTimingListInfo()", serverListLanguageText},
    {"addNetTimingInfo()", timeServerText},
    {"deleteNetTimingInfo()", timeServerText},
    {"updateNetTimingInfo()", R"({"oldServer":{"label":"示例对时服务器","node":"ntp.example.com"},"newServer":{"label":"示例对时服务器2","node":"ntp2.example.com"}})"},
    {"downloadScreenShot()", R"({"sn":"BZWA17422J1X20000093","width":1920,"height":1080,"downLoadDirectoryPath":"E:/test","pictureName":"screenshot01","pictureType":"jpg"})"},
    {"getIsUseDayLightTime()", R"({"sn":"BZWA17422J1X20000093","isUseDayLightTimeData":{"timeZone":"America/New_York","gmt":"GMT-05:00"}})"},
    {"getMonitorInfoByReceiverIndex()", R"({"sn":"BZWA17422J1X20000093","info":{"receiveCardRegionInfo":[{"senderIndex":0,"portIndex":0,"connectIndex":0}]}})"},
    {"setRotation()", R"({"sn":"BZWA17422J1X20000093","taskInfo":{"rotationValue":90}})"},
    {"getRotation()", serialBZSA07194},
    {"getDisplayInfo()", serialBZSA07194},
    {"setTimeAndZone()", R"({"sn":"BZWA17422J1X20000093","taskInfo":{"utcTimeMillis":1704067200000,"timeZone":"Asia/Shanghai","gmt":"GMT+08:00","isTimeOffsetEnable":false,"beginTime":"","endTime":"","timeOffsetValue":0}})"},
    // 30 升级（UpgradeManager）
    {"updateApp()", R"({"sn":"BZSA07194A0049999716","filePath":"E:/upgrade/player_2.5.0.apk"})"},
    {"updateOS()", R"({"sn":"BZSA07194A0049999716","filePath":"E:/upgrade/os_1.2.0.zip"})"},
    {"updateAppVerify()", R"({"sn":"BZSA07194A0049999716","verifyInfo":{"commonSupportedProducts":["P10","P20"],"version":"2.5.0","totalSize":52428800,"description":"播放器升级包","packetType":"APP","excutionType":"IMMEDIATELY","createdDate":"2024-01-01 12:00:00","packages":[{"name":"player_2.5.0.apk","version":"2.5.0","size":52428800}]}})"},
    // 37 其他/节目编辑（ProgramEditor）
    {"createProgram()", R"({"name":"节目01","width":1920,"height":1080,"tplID":1,"winInfo":{"height":1080,"width":1920,"left":0,"top":0,"zindex":0,"index":0}})"},
    {"makeProgram()", R"({"programID":1,"outPutPath":"E:/test/program"})"},
    {"addPage()", R"({"programID":1,"tplID":1})"},
    {"setPageParam()(图片)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"picture01.jpg","duration":10000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"scaleType":"FIT_XY"}},"name":"图片","originalDataSource":"E:/media/picture01.jpg","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"PICTURE","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(图片、视频、GIF简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"picture01.jpg","duration":10000,"metadata":{"content":{"scaleType":"FIT_XY"}},"name":"图片","type":"PICTURE"},{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"video01.mp4","duration":30000,"metadata":{"content":{"isMute":false}},"name":"视频","type":"VIDEO"},{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"anim01.gif","duration":8000,"metadata":{"content":{"scaleType":"FIT_CENTER"}},"name":"GIF","type":"GIF"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(数字时钟简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"metadata":{"content":{"timeZone":"Asia/Shanghai","dateFormat":"yyyy-MM-dd","timeFormat":"HH:mm:ss","isShowWeek":true,"textColor":"#ffff0000","font":{"family":["Arial"],"isUnderline":false,"size":20,"style":"NORMAL"}}},"name":"数字时钟","type":"DIGITAL_CLOCK"}]},"id":1,"name":"widgetContainers1"}],"id":1}})"},
    {"setPageParam()(文本简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":5000,"metadata":{"content":{"autoPaging":true,"backgroundMusic":{"duration":0,"isTextSync":false},"displayStyle":{"scrollAttributes":{"effects":{"animation":"MARQUEE_LEFT","speed":3}},"type":"SCROLL"},"paragraphs":[{"backgroundColor":"#00000000","horizontalAlignment":"CENTER","letterSpacing":0,"lineSpacing":0,"lines":[{"segs":[{"content":"测试测试测"}]}],"verticalAlignment":"CENTER"}],"textAttributes":[{"backgroundColor":"#ff000000","attributes":{"font":{"family":["Arial"],"isUnderline":false,"size":20,"style":"NORMAL"},"letterSpacing":0,"textColor":"#ffff0000"}}]}},"name":"文本","type":"ARCH_TEXT"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(RSS)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"http://example.com/rss/news.xml","duration":30000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"updateInterval":600,"itemCount":5,"isShowTitle":true,"isShowPubDate":true,"displayStyle":{"scrollAttributes":{"effects":{"animation":"MARQUEE_LEFT","speed":3}},"type":"SCROLL"},"textAttributes":[{"backgroundColor":"#ff000000","attributes":{"font":{"family":["Arial"],"isUnderline":false,"size":20,"style":"NORMAL"},"letterSpacing":0,"textColor":"#ffffffff"}}]}},"name":"RSS","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"RSS","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(RSS简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"http://example.com/rss/news.xml","duration":30000,"metadata":{"content":{"updateInterval":600,"itemCount":5}},"name":"RSS","type":"RSS"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(炫彩字)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"text":"欢迎光临","colorfulStyle":"RAINBOW","animation":"FLASH","speed":3,"font":{"family":["Arial"],"isUnderline":false,"size":48,"style":"BOLD"},"backgroundColor":"#ff000000"}},"name":"炫彩字","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"COLORFUL_TEXT","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(炫彩字简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"metadata":{"content":{"text":"欢迎光临","colorfulStyle":"RAINBOW"}},"name":"炫彩字","type":"COLORFUL_TEXT"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(环境监测)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"title":"环境监测","refreshInterval":60,"items":[{"type":"TEMPERATURE","label":"温度","unit":"℃","isShow":true},{"type":"HUMIDITY","label":"湿度","unit":"%RH","isShow":true},{"type":"PM2.5","label":"PM2.5","unit":"μg/m³","isShow":true}],"displayStyle":{"type":"STATIC"},"textAttributes":[{"backgroundColor":"#ff000000","attributes":{"font":{"family":["Arial"],"isUnderline":false,"size":20,"style":"NORMAL"},"letterSpacing":0,"textColor":"#ff00ff00"}}]}},"name":"环境监测","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"ENVIRONMENT_MONITORING","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(环境监测简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"metadata":{"content":{"title":"环境监测","items":[{"type":"TEMPERATURE","label":"温度","unit":"℃","isShow":true},{"type":"HUMIDITY","label":"湿度","unit":"%RH","isShow":true},{"type":"PM2.5","label":"PM2.5","unit":"μg/m³","isShow":true}]}},"name":"环境监测","type":"ENVIRONMENT_MONITORING"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(计时器)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"mode":"COUNTDOWN","targetTime":"2025-01-01T00:00:00Z+8:00","prefix":"距离新年还有","format":"DD天HH时mm分ss秒","font":{"family":["Arial"],"isUnderline":false,"size":20,"style":"NORMAL"},"textColor":"#ffff0000","backgroundColor":"#ff000000"}},"name":"计时器","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"TIMER","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(计时器简化)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"duration":10000,"metadata":{"content":{"mode":"COUNTDOWN","targetTime":"2025-01-01T00:00:00Z+8:00"}},"name":"计时器","type":"TIMER"}]},"id":1,"name":"widgetContainers1"}]}})"},
    {"setPageParam()(网页)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"http://example.com/index.html","duration":30000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"refreshInterval":300,"isEnableJavaScript":true}},"name":"网页","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"HTML","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"setPageParam()(流媒体)", R"({"programID":1,"pageID":1,"pageInfo":{"name":"节目01","widgetContainers":[{"contents":{"widgets":[{"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"dataSource":"rtsp://192.0.2.50:554/live/stream1","duration":60000,"id":1,"inAnimation":{"duration":1000,"type":0},"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"metadata":{"content":{"protocol":"RTSP","isMute":false,"scaleType":"FIT_XY"}},"name":"流媒体","outAnimation":{"duration":1000,"type":0},"repeatCount":1,"type":"STREAM_MEDIA","zOrder":0}]},"id":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"name":"widgetContainers1","zOrder":0}]}})"},
    {"getPageParam()", pageText},
    {"deletePage()", pageText},
    {"addWidget()", R"({"programID":1,"pageID":1,"widgetContainerID":1,"taskInfo":{"widgetMediaType":"PICTURE","widget":{"name":"图片","type":"PICTURE","duration":10000,"dataSource":"E:/media/picture01.jpg"}}})"},
    {"setWidgetParam()", R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":1,"widget":{"id":1,"mid":"7d3f0a5c91b24e6e8f2a4c6d1b9e0a37","name":"图片","type":"PICTURE","duration":10000,"repeatCount":1,"layout":{"x":"0%","y":"0%","width":"100%","height":"100%"},"displayRatio":"FULL","inAnimation":{"type":0,"duration":1000},"outAnimation":{"type":0,"duration":1000},"dataSource":"picture01.jpg","originalDataSource":"E:/media/picture01.jpg","backgroundMusic":{"duration":0,"isTextSync":false},"backgroundColor":"#00000000","backgroundDrawable":"","zOrder":0,"constraints":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"fold":false,"metadata":{"content":{"scaleType":"FIT_XY"}}}})"},
    {"getWidgetParam()", widgetText},
    {"deleteWidget()", widgetText},
    {"addTpl()", R"({"data":[{"width":960,"height":1080,"left":0,"top":0,"zindex":0},{"width":960,"height":1080,"left":960,"top":0,"zindex":1}]})"},
    {"editTpl()", R"({"tplID":1,"data":[{"width":1920,"height":540,"left":0,"top":0,"zindex":0},{"width":1920,"height":540,"left":0,"top":540,"zindex":1}]})"},
    {"deleteTpl()", R"({"tplID":1})"},
    {"setSystemTplInfo()", R"({"data":[{"width":1920,"height":1080,"left":0,"top":0,"zindex":0}]})"},
    // getCustomerTpl(): no sample
    {"getProgram()", noRequest},
    {"deleteProgram()", R"({"programID":1})"},
    {"startTransferProgram()", R"({"sn":"BZSA07194A0049999716","iconPath":"E:/test/program/icon","iconName":"icon.png","sendProgramFilePaths":{"programPath":"E:/test/program/program","mediasPath":["E:/test/program/medias/picture01.jpg"]},"programName":"节目01","deviceIdentifier":"Demo","startPlayAfterTransferred":true,"insertPlay":false})"},
    {"startTransferProgram1()", R"({"sn":"BZSA07201A0010000183","iconPath":"E:/test/program2/icon","iconName":"icon.png","sendProgramFilePaths":{"programPath":"E:/test/program2/program","mediasPath":["E:/test/program2/medias/video01.mp4"]},"programName":"节目02","deviceIdentifier":"Demo","startPlayAfterTransferred":true,"insertPlay":true})"},
    {"stopProgramTransfer()", noRequest},
    {"setPageParams()", R"({"programID":1,"sceneItems":[{"id":1,"page":1,"rules":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"repeatCount":1},{"id":2,"page":2,"rules":[{"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00","startTime":"1970-01-01T00:00:00Z+8:00"}],"repeatCount":2}]})"},
    {"setAudioMedioProgram()", R"({"programID":1,"taskInfo":{"playPolicy":{"mode":"LOOP","volume":60},"audioList":[{"name":"music01.mp3","path":"E:/media/music01.mp3","duration":180000}]}})"},
    // 39 其他/节点服务器列表（NodeServerList）
    {"getNodeServerList()", serverListLanguageText},
    {"addNodeServerList()", R"({"label":"示例节点","node":"https://node.example.com"})"},
    {"deleteNodeServerList()", R"({"node":"https://node.example.com","label":"示例节点"})"},
    {"changeNodeServerList()", R"({"oldServer":{"label":"示例节点","node":"https://node.example.com"},"newServer":{"label":"示例节点2","node":"https://node2.example.com"}})"},
    // 40 其他/用户反馈(Feedback）
    {"uploadFeedbackInfo()", R"({"sn":"BZSA07194A0049999716","contact":"user01@example.com","description":"屏幕偶尔黑屏","attacheds":["E:/test/feedback01.png"]})"},
    // 41 其他/数据迁移(DatabaseMigration)
    {"dataBaseMigration()", R"({"data":{"ID":1,"PLAYSOLUTION":[],"PLAYSOLUTIONRELATION":[],"SCHEDULECONSTRAINT":[],"PLAYLIST":[],"PLAN":[],"width":1920,"height":1080}})"},
    // 42 其他/TesselCore帮助（TesselCoreAssist）
    // downLoadFiles(): no sample
    // queryFileByType(): no sample
    {"getScreenDeviceInfo()", serialBZSA07194},
    {"rsaEncode()", noRequest},
    {"rsaDecode()", noRequest},
    // 43 其他/绑定优化（BindingManager）
    // 待开发initBindingManagerAPI: no sample
    // 44 其他/获取时区列表（TimeZoneList）
    // 待开发initTimeZoneListAPI: no sample
    // 45 批量小工具
    {"batchLogin()", R"(123456)"},
    {"batchSetRecvCardFile()", R"({"sn":"BZSA07194A0049999716","filePath":"E:/test/rcfg","fileName":"receiver01.rcfgx"})"},
    {"batchSetScreenAttribute()", screenAttributeSdkText},
    // 46 终端日志上传
    {"downloadTerminalLog()", terminalLogTransferText},
    {"uploadTerminalLog()", R"({"sn":"BZSA79353N1310006847","fileName":"TesselCore.log","filePath":"C:/Users/Public/tesselcore/log"})"},
    {"cancelFunction()", R"({"sn":"BZSA79353N1310006847","type":1})"},
    {"checkNetwork()", noRequest},
    {"downloadTerminalAllLog()", terminalLogTransferText},
    {"downloadTerminalPlayLog()", terminalLogTransferText},
};
// clang-format on

const std::unordered_map<std::string_view, const char*>& sampleIndex()
{
    static const std::unordered_map<std::string_view, const char*> index = [] {
        std::unordered_map<std::string_view, const char*> built;
        for (const SampleRow& row : sampleRows)
            built.emplace(row.name, row.text);
        return built;
    }();
    return index;
}

} // namespace

const char* sampleRequest(const std::string& apiName)
{
    const auto& index = sampleIndex();
    const auto found = index.find(apiName);
    return found == index.end() ? nullptr : found->second;
}

std::size_t sampleCount()
{
    return sampleIndex().size();
}

std::vector<std::string> sampleNames()
{
    std::vector<std::string> names;
    for (const SampleRow& row : sampleRows)
        names.emplace_back(row.name);
    return names;
}

} // namespace tessel
