// The whole Oskerrin life cycle in a real JVM, on each of the Spinnaker stand-in's default cameras.
import static lifecycle.PluginChecks.check;
import static lifecycle.PluginChecks.failures;
import static lifecycle.PluginChecks.shiftBetween;

import qx.brennovar.tessaly.Oskerrin;

public class OskerrinLifeCycle {
  private static long sum(byte[] frame) {
    long total = 0;
    for (byte b : frame) {
      total += b & 0xFF;
    }
    return total;
  }

  private static void runCamera(Oskerrin o, int index, String model, boolean colour) {
    String cam = model + ": ";
    o.clearLog();
    check(o.libNumberCams() == 2, cam + "two cameras");
    check(o.libInitCam(index) == 0, cam + "libInitCam");
    check(model.equals(o.libGetCameraModel()) && model.equals(o.libGetCameraUniqueID()), cam + "model name");
    check("FLIR".equals(o.libGetCameraVendor()), cam + "vendor");
    check(o.libGetCameraFirmwareVersion().startsWith("1907."), cam + "firmware");
    check("".equals(o.libGetErrorDesc()), cam + "error text");
    check(o.libIsColorCam() == colour, cam + "colour flag");
    check(o.libBayerPattern() == (colour ? 0 : 4), cam + "Bayer pattern");
    check(!o.libIsUSB3() && !o.libIsUSB3Camera(), cam + "USB3 flags stay clear");
    check(o.libGetPixelSize() == 0.0f && o.libGetElectronsPerADU() == 0.0f, cam + "pixel size, electrons");
    check(o.libGetTemp() == 41.5f, cam + "temperature " + o.libGetTemp());
    check(o.libGetMaxBinning() == 2, cam + "max binning");
    int maxWidth = o.libGetMaxWidth();
    int maxHeight = o.libGetMaxHeight();
    check(maxWidth == (colour ? 2448 : 1920) && maxHeight == (colour ? 2048 : 1200), cam + "sensor size");
    check(o.libSetBinning(2) == 0 && o.libGetMaxWidth() == maxWidth / 2, cam + "binning 2 halves the width");
    check(o.libGetWidth() == maxWidth / 2, cam + "binned region");
    check(o.libSetBinning(1) == 0 && o.libGetMaxWidth() == maxWidth, cam + "binning 1");
    o.libShowDialog();

    // Properties with their ranges.
    for (int id = 0; id <= 5; ++id) {
      check(o.libIsAvailable(id), cam + "property " + id + " available");
    }
    check(!o.libIsAvailable(7) && o.libGetMax(7) == 0 && o.libSetValue(7, 1) == 3, cam + "id 7 has no feature");
    check(o.libGetMin(0) == 0 && o.libGetMax(0) == 4799, cam + "gain range");
    check(o.libGetMin(1) == 6 && o.libGetMax(1) == 30000000, cam + "exposure range");
    check(o.libSetValue(0, 150) == 0 && o.libGetValue(0) == 150, cam + "gain round trip");
    check(o.libSetValue(1, 5000) == 0 && o.libGetValue(1) == 5000, cam + "exposure round trip");
    // Each open switches gamma off, also after the earlier camera had it on.
    check(o.libGetValue(2) == 0, cam + "gamma reads 0 while switched off");
    check(o.libSetValue(2, 150) == 0 && o.libGetValue(2) == 150, cam + "gamma on at 1.5");
    check(o.libSetValue(5, 25) == 0 && o.libGetValue(5) == 25, cam + "black level");
    if (colour) {
      check(o.libSetValue(3, 140) == 0 && o.libSetValue(4, 210) == 0, cam + "balance written");
      check(o.libGetValue(3) == 140 && o.libGetValue(4) == 210, cam + "balance per channel");
    } else {
      check(o.libGetValue(3) == 0, cam + "no balance on a mono camera");
    }
    for (int id = 0; id <= 5; ++id) {
      check(o.libGetMin(id) <= o.libGetValue(id) && o.libGetValue(id) <= o.libGetMax(id), cam + "property " + id);
    }

    // Region, 8-bit, a run of frames while the scene drifts.
    int width = 640;
    int height = 480;
    check(o.libSetClip(64, 32, width, height, false) == 0, cam + "libSetClip");
    check(o.libGetWidth() == width && o.libGetHeight() == height, cam + "region size");
    check(o.libSetVideoMode(0) == 0, cam + "8-bit mode");
    check(o.libStartAcquisition() == 0, cam + "libStartAcquisition");
    byte[] first = new byte[width * height];
    byte[] frame = new byte[width * height];
    check(o.libAcquireSingleFrame(0, first, 0, false) == 0, cam + "first frame");
    check(sum(first) > 20L * width * height, cam + "first frame has content");
    boolean all = true;
    for (int i = 0; i < 24; ++i) {
      all &= o.libAcquireSingleFrame(0, frame, 0, (i & 1) == 1) == 0;
    }
    check(all, cam + "24 frames, both pin forms");
    int[] shift = shiftBetween(first, frame, width, height, 6, 2);
    check(shift[0] > 0 && shift[1] > 0, cam + "the scene drifts right and down: " + shift[0] + "," + shift[1]);
    byte[] wrong = new byte[width * height + 1];
    check(o.libAcquireSingleFrame(0, wrong, 0, false) == 3, cam + "a larger array is refused");
    check(o.libStopAcquisition() == 0, cam + "libStopAcquisition");

    // 16-bit samples.
    check(o.libSetVideoMode(2) == 0, cam + "16-bit mode");
    check(o.libStartAcquisition() == 0, cam + "start at 16 bits");
    byte[] wide = new byte[width * height * 2];
    check(o.libAcquireSingleFrame(0, wide, 0, false) == 0 && sum(wide) > 0, cam + "16-bit frame");
    boolean highBytes = false;
    for (int i = 1; i < wide.length; i += 2) {
      highBytes |= wide[i] != 0;
    }
    check(highBytes, cam + "16-bit samples use their high bytes");
    check(o.libStopAcquisition() == 0, cam + "stop at 16 bits");
    check(o.libSetVideoMode(0) == 0, cam + "back to 8 bits");
    o.libPulseGuide(0, 100);

    o.libCloseCam();
    check(o.libStopAcquisition() == 1, cam + "no camera after the close");
    check(model.equals(o.libGetCameraModel()), cam + "record kept after the close");
  }

  public static void main(String[] args) {
    Oskerrin o = new Oskerrin();
    o.setEcho(false);
    check(o.libInitCam(0) == 3, "libInitCam needs an enumeration first");
    check(o.libCheckLink() == 0, "libCheckLink finds a camera");
    check("Kestrel KX-U3-23S6M!!Kestrel KX-U3-51S5C".equals(o.libCamNames()), "libCamNames " + o.libCamNames());
    runCamera(o, 0, "Kestrel KX-U3-23S6M", false);
    runCamera(o, 1, "Kestrel KX-U3-51S5C", true);
    check(o.libInitCam(1) == 3, "libInitCam after a close needs a new enumeration");
    for (String line : o.logLines()) {
      if (line.contains("Caught exception")) {
        failures().add("unexpected SDK exception: " + line);
      }
    }
    System.out.println(failures().isEmpty() ? "all passed" : failures().size() + " failed");
    System.exit(failures().isEmpty() ? 0 : 1);
  }
}
