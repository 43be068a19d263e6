// The Halvesk plug-in's whole life cycle in a real JVM, on the pylon stand-in's default cameras.
import static pylonlifecycle.PylonChecks.check;
import static pylonlifecycle.PylonChecks.logged;
import static pylonlifecycle.PylonChecks.maxSample16;

import pylonlifecycle.PylonChecks;
import qx.brennovar.tessaly.Halvesk;

public final class HalveskLifeCycle {
  private static void frames(Halvesk cam, int bytes, int count, String what) {
    PylonChecks.frames((frame, elements) -> cam.libAcquireSingleFrame(0, frame, 0, elements),
        cam::libGetLostFrames, bytes, count, what);
  }

  public static void main(String[] args) {
    System.loadLibrary("Halvesk");
    Halvesk cam = new Halvesk();
    cam.setEcho(false);
    String folder = PylonChecks.mappedFolder("libHalvesk");
    check(!folder.isEmpty() && folder.equals(PylonChecks.mappedFolder("libPylonBase_v6_")),
        "the plug-in loaded the pylon stand-in beside it, in " + folder + ": "
        + PylonChecks.mappedFiles("libPylonBase_v6_"));

    check(cam.libGetError().isEmpty(), "no error text before a failure");
    check(cam.libCheckLink() == 0, "a camera is reachable");
    check(cam.libInitCam() == 0, "the first camera opens: " + cam.libGetError());
    check(cam.libGetCameraVendor().equals("Basler"), "vendor");
    check(cam.libGetCameraModel().equals("aUX1920-160um"), "model " + cam.libGetCameraModel());
    check(!cam.libGetCameraFirmwareVersion().isEmpty(), "firmware version");
    check(cam.libGetCameraUniqueID().isEmpty(), "no user-set name");
    check(!cam.libIsColorCam(), "the first camera is mono");
    check(cam.libGetMaxWidth() == 1920 && cam.libGetMaxHeight() == 1200, "sensor size");

    check(cam.libSetClip(64, 32, 640, 480) == 0, "region set: " + cam.libGetError());
    check(cam.libGetWidth() == 640 && cam.libGetHeight() == 480, "region size");
    check(logged(cam, "set new image width", 640) && logged(cam, "set new image height", 480), "region logged");

    // Properties with ranges.
    for (int id = 0; id <= 3; id++) {
      check(cam.libIsAvailable(id), "property " + id + " available");
      check(cam.libGetMin(id) <= cam.libGetValue(id) && cam.libGetValue(id) <= cam.libGetMax(id),
          "property " + id + " within its range");
    }
    check(!cam.libIsAvailable(4) && !cam.libIsAvailable(9), "no colour balance, no id 9");
    int gainMid = (cam.libGetMin(0) + cam.libGetMax(0)) / 2;
    cam.libSetValue(0, gainMid);
    check(cam.libGetValue(0) == gainMid, "gain set to " + gainMid + ", reads " + cam.libGetValue(0));
    cam.libSetValue(0, cam.libGetMax(0) + 1);
    check(cam.libGetValue(0) == gainMid, "gain above its maximum is dropped");
    cam.libSetValue(2, 150);
    check(cam.libGetValue(2) == 150, "gamma in hundredths");
    check(cam.libSetShutterRaw(5000) == 0 && cam.libGetShutterRaw() == 5000, "exposure in microseconds");
    check(cam.libGetValue(1) == 5000, "exposure by id");
    cam.libSetValue(1, 10000);
    check(cam.libGetShutterRaw() == 10000, "exposure set by id");
    cam.libSetValue(0, cam.libGetMin(0));  // no saturated frames below
    check(!cam.libIsAvailable(7), "no frame rate property");
    check(cam.libGetFPS() == 0.0f && cam.libGetExposureTimebase() == 0.0, "no frame rate, no time base");
    check(cam.libIsEnabled(2) && !cam.libIsOnOffSupported(2), "every property is on");
    check(cam.libGetTemperature() == 47.25, "core board temperature " + cam.libGetTemperature());

    short[] lut = new short[4096];
    for (int i = 0; i < lut.length; i++) {
      lut[i] = (short) i;
    }
    cam.libSetLUT(lut);
    check(cam.libEnableLUT(true) == 0 && cam.libGetLUTEnabled() == 1, "look-up table on");
    cam.libEnableLUT(false);
    check(cam.libGetLUTEnabled() == 0, "look-up table off");
    cam.libEnableAutoExposure(true);
    check(cam.libGetAutoExposureEnabled() == 2, "automatic exposure: the camera's number of Continuous");
    cam.libEnableAutoExposure(false);
    check(cam.libGetAutoExposureEnabled() == 0, "automatic exposure off");

    // 8-bit frames, continuous.
    cam.libSetVideoMode(0);
    check(cam.libStartAcquisition(1) == 0, "8-bit acquisition starts: " + cam.libGetError());
    frames(cam, 640 * 480, 8, "8-bit");
    // A frame array larger than the frame: counted as lost, with both sizes logged.
    int lost = cam.libGetLostFrames();
    check(cam.libAcquireSingleFrame(0, new byte[640 * 480 + 1], 0, false) == 3, "oversized array fails");
    check(cam.libGetLostFrames() == lost + 1, "the short payload is a lost frame");
    check(logged(cam, "invalid payload size", 640 * 480) && logged(cam, "expected payload size", 640 * 480 + 1),
        "payload sizes logged");
    cam.libStopAcquisition();

    // 16-bit frames, one acquisition start per request.
    cam.libSetVideoMode(2);
    check(cam.libStartAcquisition(0) == 0, "16-bit acquisition starts: " + cam.libGetError());
    frames(cam, 640 * 480 * 2, 5, "16-bit");
    byte[] deep = new byte[640 * 480 * 2];
    cam.libAcquireSingleFrame(0, deep, 0, false);
    int max = maxSample16(deep);
    check(max > 255 && max < 4096, "16-bit samples, largest " + max);
    cam.libStopAcquisition();
    cam.libSetVideoMode(0);

    // Binning halves the sensor; long exposure takes the exposure out of the host's hands.
    check(cam.libEnableBinning(true) == 0 && cam.libGetMaxWidth() == 1920 / 2, "binning 2");
    check(cam.libEnableBinning(false) == 0 && cam.libGetMaxWidth() == 1920, "binning 1");
    cam.libEnableLongExposureMode(true);
    check(cam.libGetValue(1) == 0 && cam.libGetShutterRaw() == 0, "long exposure guards the exposure");
    cam.libEnableLongExposureMode(false);
    check(cam.libGetShutterRaw() == 10000, "exposure back after long exposure");

    // A refused write ends in the error text, never in a Java exception.
    check(cam.libSetClip(0, 0, 100000, 480) == 3, "a region beyond the sensor is refused");
    check(!cam.libGetError().isEmpty(), "with the camera's reason: " + cam.libGetError());

    cam.libCloseCam();
    // The close ended pylon's initialisation: a link check comes first, then the camera opens again.
    check(cam.libInitCam() == 3, "no opening while pylon is terminated");
    check(cam.libCheckLink() == 0 && cam.libInitCam() == 0, "opens again after a link check: " + cam.libGetError());
    cam.libCloseCam();

    PylonChecks.finish("HalveskLifeCycle");
  }
}
