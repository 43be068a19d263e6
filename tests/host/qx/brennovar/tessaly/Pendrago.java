// Host stand-in of the FlyCapture2 camera class: its native methods and the log lines it receives.
package qx.brennovar.tessaly;

import java.util.ArrayList;
import java.util.List;

public class Pendrago {
  /** One logFromNative call: the text, and the double when the (String, double) overload was used. */
  public static final class LogLine {
    public final String text;
    public final boolean hasValue;
    public final double value;

    LogLine(String text, boolean hasValue, double value) {
      this.text = text;
      this.hasValue = hasValue;
      this.value = value;
    }

    @Override
    public String toString() {
      return hasValue ? text + value : text;
    }
  }

  private final List<LogLine> logLines = new ArrayList<>();
  private boolean echo = true;

  /** The lines logged so far, oldest first. */
  public List<LogLine> logLines() {
    return logLines;
  }

  public void clearLog() {
    logLines.clear();
  }

  /** Whether each line is also printed as it arrives. */
  public void setEcho(boolean on) {
    echo = on;
  }

  public void logFromNative(String text) {
    record(new LogLine(text, false, 0.0));
  }

  public void logFromNative(String text, double value) {
    record(new LogLine(text, true, value));
  }

  private void record(LogLine line) {
    logLines.add(line);
    if (echo) {
      System.out.println("[Pendrago] " + line);
    }
  }

  // Discovery, opening and image format.

  public native int libCheckLink();

  public native int libNumberCams();

  public native String libCamNames();

  public native int libInitCam(int index);

  public native void libCloseCam();

  public native boolean libIsGigE();

  public native boolean libIsColorCam();

  public native boolean libIsFlea3();

  public native void libEnableFlea3SickMode(boolean on);

  public native void libEnableLongExposureMode(boolean on);

  public native void libSetMode(int mode);

  public native int libGetMode();

  public native boolean libSupportsMode(int mode);

  public native int libEnableBinning(boolean on);

  public native boolean libIsBinningEnabled();

  public native int libSetClip(int x, int y, int width, int height);

  public native int libGetWidth();

  public native int libGetHeight();

  public native int libGetMaxWidth();

  public native int libGetMaxHeight();

  public native int libImageHStep();

  public native int libImageVStep();

  public native int libOffsetHStep();

  public native int libOffsetVStep();

  public native int libSetVideoMode(int mode);

  public native void libSetPacketSizeMode(int mode);

  public native int libGetPacketSizeMode();

  public native int libGetPacketSizeRecommended();

  public native int libGetCurrentPacketSize();

  // Acquisition, trigger, properties, registers, errors and texts.

  public native int libStartAcquisition();

  public native int libStopAcquisition();

  /** The first and third arguments carry nothing the plug-in reads; the frame is always pinned critically. */
  public native int libAcquireSingleFrame(int unused1, byte[] frame, int unused3, boolean useArrayElements);

  public native int libGetLostFrames();

  public native int libEnableTriggerMode(boolean on);

  public native void libSetTriggerDelay(int milliseconds);

  public native boolean libSupportsTrigger();

  public native boolean libIsAvailable(int propertyId);

  public native int libGetValue(int propertyId);

  public native int libGetMin(int propertyId);

  public native int libGetMax(int propertyId);

  public native int libSetValue(int propertyId, int value);

  public native boolean libIsAbsSupported(int propertyId);

  public native float libGetAbsValue(int propertyId);

  public native float libGetAbsMin(int propertyId);

  public native float libGetAbsMax(int propertyId);

  public native int libSetAbsValue(int propertyId, float value);

  public native boolean libIsAutoSupported(int propertyId);

  public native boolean libIsAutoEnabled(int propertyId);

  public native void libSetAuto(int propertyId, boolean on);

  public native boolean libIsOnOffSupported(int propertyId);

  public native boolean libIsEnabled(int propertyId);

  public native void libSetEnabled(int propertyId, boolean on);

  public native void libToggleY16Endianess(boolean on);

  public native String libGetErrorDesc();

  public native String libGetErrorFilename();

  public native int libGetErrorLine();

  public native String libGetErrorCause();

  public native String libGetCameraVendor();

  public native String libGetCameraModel();

  public native String libGetCameraFirmwareVersion();

  public native String libGetCCDInfo();

  public native String libGetCameraUniqueID();

  public native void libShowDialog();
}
